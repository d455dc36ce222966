#include "devices/main_thread_post.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velinta {

TMainThreadPost QtMainThreadPost() {
    return [](std::function<void()> job) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app == nullptr) return;
        QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
    };
}

}  // namespace velinta
