#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "devices/port_discovery.h"
#include "devices/port_list.h"

class QAction;
class QMenu;
class QMenuBar;
class QTimer;

namespace velinta {

// The "Прибор" menu: one item per serial port, each with the instrument operations, kept in step
// with the ports present by a scan every 3 s. A scan runs on a thread of its own (the device
// database and sysfs may be slow to answer) and its result is applied on the main thread; the
// menu never changes while a menu of the menu bar is open.
//
// Nothing waits for a scan while the program runs: a menu that goes away drops the result of the
// scan still running. The application object waits for the last scans when it is destroyed, so
// that none runs into the teardown of the libraries it uses; a program that must not wait ends
// without that teardown instead (ScansRunning).
class TDeviceMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3000;

    // One operation of a port's sub-menu: the item shows Action's caption and runs Run with the
    // port's device path.
    struct TOperation {
        QAction *Action;
        std::function<void(const std::string &Port)> Run;
    };
    // The extra device paths of the settings, read afresh for every scan.
    using TExtraPorts = std::function<std::vector<std::string>()>;
    // One scan, on the scan's thread: the ports present, given the extra device paths.
    using TScan = std::function<std::vector<TDetectedPort>(const std::vector<std::string> &Extra)>;

    // Without `Scan`, the system's ports and the extra paths that exist.
    TDeviceMenu(QMenuBar *Bar, QMenu *Menu, std::vector<TOperation> Operations, TExtraPorts ExtraPorts,
                QObject *parent = nullptr, TScan Scan = {});
    // Returns at once; a scan still running finishes on its own and its result is dropped.
    ~TDeviceMenu() override;

    // Scans of every menu of the program that have not finished yet (main thread only).
    static int ScansRunning();
    // Waits until every scan has finished (main thread only).
    static void WaitForScans();

    // One refresh: nothing while a menu is open, else a scan whose result rebuilds the menu when
    // the ports changed.
    void UCPAll();
    void Timer1Timer() { UCPAll(); }
    // True while a menu of the menu bar is open.
    bool IsMenuBarMenuOpen() const;
    // Rebuilds the menu from ComPorts.
    void FillWithPorts();
    // Gives one port item its sub-items, each carrying the port's path.
    void FillWithSubItems(QMenu *item, const std::string &Port);

    TComPortList ComPorts;
    QTimer *Timer1;

signals:
    // A scan's result has been applied (whether or not the menu changed).
    void Scanned();
    // A scan threw; the menu keeps its items and the next tick tries again. One line for the log.
    void ScanFailed(const QString &line);

private:
    struct THandOver;

    // Nothing when the scan failed, with `error` telling why.
    void Apply(std::optional<std::vector<TDetectedPort>> Ports, const std::string &error);

    QMenuBar *FBar;
    QMenu *FMenu;
    std::vector<TOperation> FOperations;
    TExtraPorts FExtraPorts;
    TScan FScan;
    std::shared_ptr<THandOver> FHandOver;
    bool FScanning = false;
};

// The caption of a port's item: its device name, then its description in parentheses.
QString PortItemCaption(const TComPortX &Port);

}  // namespace velinta
