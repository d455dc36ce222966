#include "app/device_menu.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace velinta {

namespace {

// '&' would turn the next letter into a mnemonic.
QString MenuText(const std::string &text) { return QString::fromStdString(text).replace(u'&', QStringLiteral("&&")); }

std::vector<TDetectedPort> SystemScan(const std::vector<std::string> &Extra) {
    const TSystemPortSource system;
    const TExtraPortSource settings(Extra);
    return getCOMPorts({&system, &settings});
}

// The scan threads of the program, joined once they have finished. Started and joined on the
// main thread only.
struct TScanThread {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Finished;
};

// Never destroyed: a scan may still be running when the program's statics go.
std::vector<TScanThread> &ScanThreads() {
    static auto *threads = new std::vector<TScanThread>;
    return *threads;
}

void JoinFinishedScans() {
    std::vector<TScanThread> &threads = ScanThreads();
    const auto finished =
        std::stable_partition(threads.begin(), threads.end(), [](const TScanThread &t) { return !t.Finished->load(); });
    for (auto it = finished; it != threads.end(); ++it) it->Thread.join();
    threads.erase(finished, threads.end());
}

}  // namespace

// Where a scan delivers its result: the menu, until the menu goes.
struct TDeviceMenu::THandOver {
    std::mutex Lock;
    TDeviceMenu *Menu;
};

int TDeviceMenu::ScansRunning() {
    JoinFinishedScans();
    return static_cast<int>(ScanThreads().size());
}

void TDeviceMenu::WaitForScans() {
    std::vector<TScanThread> threads;
    threads.swap(ScanThreads());
    for (TScanThread &t : threads) t.Thread.join();
}

QString PortItemCaption(const TComPortX &Port) {
    QString caption = MenuText(Port.Name);
    if (!Port.Description.empty()) caption += QStringLiteral(" (") + MenuText(Port.Description) + u')';
    return caption;
}

TDeviceMenu::TDeviceMenu(QMenuBar *Bar, QMenu *Menu, std::vector<TOperation> Operations, TExtraPorts ExtraPorts,
                         QObject *parent, TScan Scan)
    : QObject(parent),
      Timer1(new QTimer(this)),
      FBar(Bar),
      FMenu(Menu),
      FOperations(std::move(Operations)),
      FExtraPorts(std::move(ExtraPorts)),
      FScan(Scan ? std::move(Scan) : TScan(SystemScan)),
      FHandOver(std::make_shared<THandOver>()) {
    FHandOver->Menu = this;
    static std::once_flag waitAtTheEnd;
    std::call_once(waitAtTheEnd, [] { qAddPostRoutine(WaitForScans); });
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRefreshIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TDeviceMenu::Timer1Timer);
    Timer1->start();
}

TDeviceMenu::~TDeviceMenu() {
    Timer1->stop();
    // A result posted before this point goes with the menu's pending events.
    const std::lock_guard lock(FHandOver->Lock);
    FHandOver->Menu = nullptr;
}

bool TDeviceMenu::IsMenuBarMenuOpen() const {
    for (const QAction *a : FBar->actions()) {
        if (a->menu() != nullptr && a->menu()->isVisible()) return true;
    }
    return false;
}

void TDeviceMenu::UCPAll() {
    if (IsMenuBarMenuOpen() || FScanning) return;
    FScanning = true;
    const std::vector<std::string> extra = FExtraPorts ? FExtraPorts() : std::vector<std::string>{};
    JoinFinishedScans();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([handOver = FHandOver, scan = FScan, extra, finished] {
        std::optional<std::vector<TDetectedPort>> ports;
        std::string error;
        try {
            ports = scan(extra);
        } catch (const std::exception &e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        {
            const std::lock_guard lock(handOver->Lock);
            if (TDeviceMenu *menu = handOver->Menu) {
                // Queued: runs on the main thread, and not at all once the menu is gone.
                QMetaObject::invokeMethod(
                    menu, [menu, ports = std::move(ports), error]() mutable { menu->Apply(std::move(ports), error); },
                    Qt::QueuedConnection);
            }
        }
        finished->store(true);
    });
    ScanThreads().push_back({std::move(thread), std::move(finished)});
}

void TDeviceMenu::Apply(std::optional<std::vector<TDetectedPort>> Ports, const std::string &error) {
    FScanning = false;
    if (!Ports) emit ScanFailed(QStringLiteral("Port scan failed: ") + QString::fromStdString(error));
    // A menu opened while the scan ran: the next tick tries again.
    if (Ports && !IsMenuBarMenuOpen()) {
        const TPortListSource found(std::move(*Ports));
        if (UpdatePortList(ComPorts, {&found})) FillWithPorts();
    }
    emit Scanned();
}

void TDeviceMenu::FillWithPorts() {
    // An operation started from an old item may still run (its dialog is modal): the items go
    // once control is back in the event loop, never under a running handler.
    for (QAction *a : FMenu->actions()) {
        FMenu->removeAction(a);
        if (QMenu *sub = a->menu()) {
            sub->deleteLater();  // its item goes with it
        } else {
            a->deleteLater();
        }
    }
    for (int i = 0; i < ComPorts.GetCount(); ++i) {
        const TComPortX &port = ComPorts.GetItem(i);
        QMenu *item = FMenu->addMenu(PortItemCaption(port));
        item->menuAction()->setData(QString::fromStdString(port.Path));
        FillWithSubItems(item, port.Path);
    }
}

void TDeviceMenu::FillWithSubItems(QMenu *item, const std::string &Port) {
    for (const TOperation &op : FOperations) {
        auto *sub = new QAction(op.Action->text(), item);
        sub->setObjectName(op.Action->objectName());
        sub->setData(QString::fromStdString(Port));
        // Started from the event loop rather than inside the item's signal, so that the
        // operation's modal dialog does not run under the item that a rescan may replace.
        connect(sub, &QAction::triggered, this,
                [this, run = op.Run, Port] { QTimer::singleShot(0, this, [run, Port] { run(Port); }); });
        item->addAction(sub);
    }
}

}  // namespace velinta
