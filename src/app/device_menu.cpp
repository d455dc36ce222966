#include "app/device_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "devices/port_discovery.h"

namespace velinta {

namespace {

// '&' would turn the next letter into a mnemonic.
QString MenuText(const std::string &text) { return QString::fromStdString(text).replace(u'&', QStringLiteral("&&")); }

}  // namespace

QString PortItemCaption(const TComPortX &Port) {
    QString caption = MenuText(Port.Name);
    if (!Port.Description.empty()) caption += QStringLiteral(" (") + MenuText(Port.Description) + u')';
    return caption;
}

TDeviceMenu::TDeviceMenu(QMenuBar *Bar, QMenu *Menu, std::vector<TOperation> Operations, TExtraPorts ExtraPorts,
                         QObject *parent)
    : QObject(parent),
      Timer1(new QTimer(this)),
      FBar(Bar),
      FMenu(Menu),
      FOperations(std::move(Operations)),
      FExtraPorts(std::move(ExtraPorts)) {
    FPool.setMaxThreadCount(1);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRefreshIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TDeviceMenu::Timer1Timer);
    Timer1->start();
}

TDeviceMenu::~TDeviceMenu() {
    Timer1->stop();
    FPool.waitForDone();
}

bool TDeviceMenu::ismo() const {
    for (const QAction *a : FBar->actions()) {
        if (a->menu() != nullptr && a->menu()->isVisible()) return true;
    }
    return false;
}

void TDeviceMenu::UCPAll() {
    if (ismo() || FScanning) return;
    FScanning = true;
    const std::vector<std::string> extra = FExtraPorts ? FExtraPorts() : std::vector<std::string>{};
    FPool.start([this, extra] {
        const TSystemPortSource system;
        const TExtraPortSource settings(extra);
        std::vector<TDetectedPort> ports = getCOMPorts({&system, &settings});
        // Queued: runs on the main thread, and not at all once the menu is gone.
        QMetaObject::invokeMethod(
            this, [this, ports = std::move(ports)]() mutable { Apply(std::move(ports)); }, Qt::QueuedConnection);
    });
}

void TDeviceMenu::Apply(std::vector<TDetectedPort> Ports) {
    FScanning = false;
    // A menu opened while the scan ran: the next tick tries again.
    if (!ismo()) {
        const TPortListSource found(std::move(Ports));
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
        connect(sub, &QAction::triggered, this, [this, run = op.Run, Port] {
            QTimer::singleShot(0, this, [run, Port] { run(Port); });
        });
        item->addAction(sub);
    }
}

}  // namespace velinta
