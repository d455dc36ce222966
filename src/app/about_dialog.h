#pragma once

#include <QString>

class QWidget;

namespace velinta {

// The About box: the application name and nothing else.
class TAboutDialog {
public:
    QString Caption;

    // "О программе" and the application name.
    QString Title() const;

    // Shows the box modally over `owner`; always true.
    bool Execute(QWidget *owner);
};

}  // namespace velinta
