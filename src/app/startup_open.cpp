#include "app/startup_open.h"

#include <QEvent>
#include <QTimer>

#include "app/channel_chart.h"
#include "app/main_frm.h"

namespace velinta {

TOpenAfterFirstPaint::TOpenAfterFirstPaint(TMainFrm &window, TFileName fileName)
    : QObject(&window), FWindow(window), FFileName(std::move(fileName)) {
    window.ChannelChart->installEventFilter(this);
}

bool TOpenAfterFirstPaint::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && !FScheduled) {
        FScheduled = true;
        // Once this paint has reached the screen. An error box then has a window to sit on.
        QTimer::singleShot(0, this, [this] {
            FWindow.OpenFile(FFileName);
            deleteLater();
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velinta
