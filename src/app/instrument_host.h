#pragma once

#include <memory>

#include <QString>

class QWidget;

namespace velinta {

class TJEXData;

// What the instrument operations need from the main window, and nothing more.
class TInstrumentHost {
public:
    virtual ~TInstrumentHost() = default;
    // The window the dialogs sit on; its caption is theirs too.
    virtual QWidget *HostWindow() = 0;
    // The unsaved-changes question: true when the caller may go on.
    virtual bool DoSave() = 0;
    // Shows a downloaded record in place of the current one.
    virtual void TakeOverRecord(std::unique_ptr<TJEXData> record) = 0;
    // A synchronous message box with one OK button over `parent`.
    virtual void ShowMessage(QWidget *parent, const QString &text) = 0;
    // One line of an instrument exchange.
    virtual void Log(const QString &text) = 0;
    // A note on how an operation ended, where the window shows such notes (its status bar).
    virtual void ShowStatus(const QString &text) = 0;
};

}  // namespace velinta
