#pragma once

#include <QString>

class QWidget;

namespace velinta {

// The About box: the application name, and below it the version, the build date and the licence.
class TAboutDialog {
public:
    QString Caption;

    // "О программе" and the application name.
    QString Title() const;
    // The lines under the name.
    static QString Details();

    // Shows the box modally over `owner`; always true.
    bool Execute(QWidget *owner);
};

}  // namespace velinta
