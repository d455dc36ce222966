#include "devices/main_thread_post.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace velinta {

namespace {

const QEvent::Type kJobEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Every posting thread counts its event here (release) after building it, and the receiver reads
// the count (acquire) before it touches an event: whatever was posted before is then visible.
std::atomic<std::uint64_t> gPublished{0};

class TJobEvent final : public QEvent {
public:
    explicit TJobEvent(std::function<void()> job) : QEvent(kJobEvent), FJob(std::move(job)) {}
    void Run() {
        if (FJob) FJob();
    }

private:
    std::function<void()> FJob;
};

class TJobReceiver final : public QObject {
public:
    bool event(QEvent *e) override {
        gPublished.load(std::memory_order_acquire);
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
        auto *event = new TJobEvent(std::move(job));
        gPublished.fetch_add(1, std::memory_order_release);
        QCoreApplication::postEvent(Receiver(app), event);
    };
}

}  // namespace velinta
