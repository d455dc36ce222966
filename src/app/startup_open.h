#pragma once

#include <QObject>
#include <QString>

#include "app/file_name.h"

namespace velinta {

class TMainFrm;

// Opens the file named on the command line once the main window has painted, so that the
// window is on the screen (not a black frame) while a large recording loads.
class TOpenAfterFirstPaint : public QObject {
    Q_OBJECT
public:
    TOpenAfterFirstPaint(TMainFrm &window, TFileName fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainFrm &FWindow;
    TFileName FFileName;
    bool FScheduled = false;
};

}  // namespace velinta
