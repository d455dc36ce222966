#pragma once

#include <optional>

#include <QSize>
#include <QString>

#include "app/export_dialog.h"

class QFileDialog;
class QPrinter;
class QWidget;

namespace velinta {

// A file dialog's set-up, kept between uses as the window's OpenFileDialog,
// SaveFileDialog and ExportFileDialog.
struct TFileDialogSetup {
    QString Filter;      // Qt form: "Desc (*.a *.b);;All (*)"
    QString DefaultExt;  // without the dot; empty for none
    QString Directory;   // where the dialog starts; empty for the current folder
};

enum class TSaveAnswer { Yes, No, Cancel };

// Every question the main window asks the user. The window talks only to
// this interface, so tests answer the questions themselves.
class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // "Вы хотите сохранить изменения в файле ?" with Yes, No and Cancel;
    // closing the box is Cancel.
    virtual TSaveAnswer AskSaveChanges(QWidget *parent) = 0;
    // A file to open, or nothing when cancelled.
    virtual std::optional<QString> ExecuteOpen(QWidget *parent, const TFileDialogSetup &dialog) = 0;
    // A file to write, or nothing when cancelled.
    virtual std::optional<QString> ExecuteSave(QWidget *parent, const TFileDialogSetup &dialog) = 0;
    // A failed command: the message of its error.
    virtual void ShowError(QWidget *parent, const QString &message) = 0;
    // The system's print dialog over `printer`; false when cancelled.
    virtual bool ExecutePrint(QWidget *parent, QPrinter &printer) = 0;

    // The CSV export's options, shown as `choice`, for a record with a start date or (`dated`
    // false) without one; true to go on, and `choice` then holds what was chosen.
    virtual bool ExecuteExportOptions(QWidget *parent, TExportChoice &choice, bool dated) = 0;
};

// The size a file dialog opens at: the size the last one was left at, but at least
// kFileDialogLeast (room for the name, size, type and date columns) and at most `screen`.
inline constexpr QSize kFileDialogLeast{800, 520};
QSize FileDialogSize(QSize last, QSize screen);

// The real dialogs: Qt message boxes, titled with the program's name, and file dialogs, which
// open at the size the previous one was left at in this run.
class TQtUserDialogs : public TUserDialogs {
public:
    TSaveAnswer AskSaveChanges(QWidget *parent) override;
    std::optional<QString> ExecuteOpen(QWidget *parent, const TFileDialogSetup &dialog) override;
    std::optional<QString> ExecuteSave(QWidget *parent, const TFileDialogSetup &dialog) override;
    void ShowError(QWidget *parent, const QString &message) override;
    bool ExecutePrint(QWidget *parent, QPrinter &printer) override;
    bool ExecuteExportOptions(QWidget *parent, TExportChoice &choice, bool dated) override;

private:
    std::optional<QString> Execute(QFileDialog &d, const TFileDialogSetup &dialog);

    QSize FLastFileDialogSize;
};

}  // namespace velinta
