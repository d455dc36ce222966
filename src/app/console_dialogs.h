#pragma once

#include <QString>

#include "app/user_dialogs.h"

namespace velinta {

// For a window nobody looks at (a screenshot, an image made on the command
// line): an error goes to stderr, one line after `prefix`, instead of into a
// message box nobody could click away.
class TConsoleErrorDialogs : public TQtUserDialogs {
public:
    explicit TConsoleErrorDialogs(QString prefix) : FPrefix(std::move(prefix)) {}
    void ShowError(QWidget *parent, const QString &message) override;
    bool Failed = false;

private:
    QString FPrefix;
};

}  // namespace velinta
