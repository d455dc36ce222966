#pragma once

#include <QString>

class QWidget;

namespace velinta {

// The About box: the application name and nothing else.
class TAboutDialog {
public:
    QString Caption;

    // Shows the box modally over `owner`; always true.
    bool Execute(QWidget *owner);
};

}  // namespace velinta
