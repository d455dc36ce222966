/*
 * Puts the program's questions to the user through Qt's own boxes: message boxes titled with the
 * program's name, open and save file dialogs, the print dialog and the export options dialog. Open
 * and save only set the dialog's mode and then share Execute. Execute applies the setup, sizes the
 * dialog from the size the last file dialog was left at in this run, and widens its name column.
 * Afterwards it keeps the new size for the next file dialog.
 */
#include "app/user_dialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QScreen>
#include <QTreeView>

#include "app/app_version.h"

namespace velinta {

// For example, before any dialog the last size is an invalid (-1, -1), which expands to 800×520; a
// last size of 1200×900 on a 1280×720 screen gives 1200×720.
QSize FileDialogSize(QSize last, QSize screen) { return last.expandedTo(kFileDialogLeast).boundedTo(screen); }

TSaveAnswer TQtUserDialogs::AskSaveChanges(QWidget *parent) {
    QMessageBox box(QMessageBox::Question, ProgramName(), QStringLiteral("Вы хотите сохранить изменения в файле ?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // Escape, closing the box and any other result all count as Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return TSaveAnswer::Yes;
    case QMessageBox::No: return TSaveAnswer::No;
    default: return TSaveAnswer::Cancel;
    }
}

std::optional<QString> TQtUserDialogs::Execute(QFileDialog &d, const TFileDialogSetup &dialog) {
    if (!dialog.Filter.isEmpty()) d.setNameFilter(dialog.Filter);
    d.setDefaultSuffix(dialog.DefaultExt);
    if (!dialog.Directory.isEmpty()) d.setDirectory(dialog.Directory);
    const QScreen *screen = d.parentWidget() != nullptr ? d.parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With neither a parent screen nor a primary screen, the least size is also the bound, so the
    // dialog opens at 800×520.
    d.resize(FileDialogSize(FLastFileDialogSize, screen != nullptr ? screen->availableSize() : kFileDialogLeast));
    // In Qt's own dialog the size, type and date columns take what their texts need and the
    // name column the rest; by default all four keep narrow fixed widths whatever the dialog's.
    if (auto *view = d.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    const int result = d.exec();
    // Kept even when the dialog was cancelled, so the next one opens at the size this one was left
    // at.
    FLastFileDialogSize = d.size();
    // Open accepts only an existing file and save accepts any single name; either way, only the
    // first selected path is returned.
    if (result != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().front();
}

std::optional<QString> TQtUserDialogs::ExecuteOpen(QWidget *parent, const TFileDialogSetup &dialog) {
    QFileDialog d(parent);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    return Execute(d, dialog);
}

std::optional<QString> TQtUserDialogs::ExecuteSave(QWidget *parent, const TFileDialogSetup &dialog) {
    QFileDialog d(parent);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    return Execute(d, dialog);
}

void TQtUserDialogs::ShowError(QWidget *parent, const QString &message) {
    QMessageBox::critical(parent, ProgramName(), message);
}

bool TQtUserDialogs::ExecutePrint(QWidget *parent, QPrinter &printer) {
    QPrintDialog d(&printer, parent);
    d.setWindowTitle(QStringLiteral("Печать"));
    return d.exec() == QDialog::Accepted;
}

bool TQtUserDialogs::ExecuteExportOptions(QWidget *parent, TExportChoice &choice, bool dated) {
    TExportDlg d(parent);
    return d.Execute(choice, dated);
}

}  // namespace velinta
