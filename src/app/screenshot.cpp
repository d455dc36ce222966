/*
 * Saves a PNG grab of a window after a watched widget first paints, then ends the event loop. The
 * event filter on `painted` schedules Take just once, through a zero-delay timer, and passes every
 * event on. Take encodes the grab in memory, writes it atomically and exits with 0, or with 1 on
 * any failure.
 */
#include "app/screenshot.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "core/common/memory_stream.h"

namespace velinta {

TScreenshotTaker::TScreenshotTaker(QWidget *window, QWidget *painted, TFileName path, QObject *parent)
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
    // Encoded here and written under the very bytes of the name asked for.
    QByteArray png;
    QBuffer buffer(&png);
    // A buffer that cannot open, or a failed encoding, leaves `saved` false, and then no file is
    // written.
    bool saved = buffer.open(QIODevice::WriteOnly) && FWindow->grab().save(&buffer, "PNG");
    try {
        if (saved) {
            WriteFileAtomic(FPath, std::span(reinterpret_cast<const std::uint8_t *>(png.constData()),
                                             static_cast<std::size_t>(png.size())));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velinta: %s\n", e.what());
        saved = false;
    }
    if (!saved) std::fprintf(stderr, "velinta: cannot write %s\n", FPath.c_str());
    QCoreApplication::exit(saved ? 0 : 1);
}

}  // namespace velinta
