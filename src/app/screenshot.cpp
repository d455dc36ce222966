#include "app/screenshot.h"

#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace velinta {

TScreenshotTaker::TScreenshotTaker(QWidget *window, QWidget *painted, QString path, QObject *parent)
    : QObject(parent), FWindow(window), FPath(std::move(path)) {
    painted->installEventFilter(this);
}

bool TScreenshotTaker::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && !FScheduled) {
        FScheduled = true;
        // After this paint has finished and whatever it queued has run.
        QTimer::singleShot(0, this, &TScreenshotTaker::Take);
    }
    return QObject::eventFilter(watched, event);
}

void TScreenshotTaker::Take() {
    const bool saved = FWindow->grab().save(FPath, "PNG");
    if (!saved) std::fprintf(stderr, "velinta: cannot write %s\n", qPrintable(FPath));
    QCoreApplication::exit(saved ? 0 : 1);
}

}  // namespace velinta
