#include "devices/main_thread_post.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>

namespace velinta {

namespace {

const QEvent::Type kJobEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TJobEvent final : public QEvent {
public:
    explicit TJobEvent(std::function<void()> job) : QEvent(kJobEvent), FJob(std::move(job)) {
        FPublished.store(true, std::memory_order_release);
    }
    void Run() {
        FPublished.load(std::memory_order_acquire);
        if (FJob) FJob();
    }

private:
    std::function<void()> FJob;
    std::atomic<bool> FPublished{false};
};

class TJobReceiver final : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() != kJobEvent) return QObject::event(e);
        static_cast<TJobEvent *>(e)->Run();
        return true;
    }
};

// One receiver per application object, living on the application's thread. It is never freed:
// it must outlive every port, and the process ends with the application anyway.
QObject *Receiver(QCoreApplication *app) {
    static std::mutex lock;
    static QCoreApplication *owner = nullptr;
    static TJobReceiver *receiver = nullptr;
    std::lock_guard guard(lock);
    if (owner != app) {
        receiver = new TJobReceiver;
        receiver->moveToThread(app->thread());
        owner = app;
    }
    return receiver;
}

}  // namespace

TMainThreadPost QtMainThreadPost() {
    return [](std::function<void()> job) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app == nullptr) return;
        QCoreApplication::postEvent(Receiver(app), new TJobEvent(std::move(job)));
    };
}

}  // namespace velinta
