#include "app/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velinta {

TSaveAnswer TQtUserDialogs::AskSaveChanges(QWidget *parent) {
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Вы хотите сохранить изменения в файле ?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return TSaveAnswer::Yes;
        case QMessageBox::No:
            return TSaveAnswer::No;
        default:
            return TSaveAnswer::Cancel;
    }
}

std::optional<QString> TQtUserDialogs::ExecuteOpen(QWidget *parent, const TFileDialogSetup &dialog) {
    QFileDialog d(parent);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    if (!dialog.Filter.isEmpty()) d.setNameFilter(dialog.Filter);
    d.setDefaultSuffix(dialog.DefaultExt);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().front();
}

std::optional<QString> TQtUserDialogs::ExecuteSave(QWidget *parent, const TFileDialogSetup &dialog) {
    QFileDialog d(parent);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    if (!dialog.Filter.isEmpty()) d.setNameFilter(dialog.Filter);
    d.setDefaultSuffix(dialog.DefaultExt);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().front();
}

void TQtUserDialogs::ShowError(QWidget *parent, const QString &message) {
    QMessageBox::critical(parent, QString(), message);
}

}  // namespace velinta
