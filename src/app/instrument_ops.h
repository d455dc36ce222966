#pragma once

#include <cstdint>
#include <string>

#include <QObject>

#include "app/download_dialog.h"
#include "devices/device_client.h"
#include "devices/device_list.h"

namespace velinta {

class TForm5;
class TInstrumentHost;

// The instrument operations of the "Прибор" menu: both downloads with their progress dialog and
// the KVR measurement program with its dialog. Every client report arrives on the main thread;
// the dialogs are modal while an exchange runs, so their loops serve the reports.
class TInstrumentOps : public QObject {
    Q_OBJECT
public:
    explicit TInstrumentOps(TInstrumentHost &Host, QObject *parent = nullptr);
    // Frees the clients first: a running exchange ends without another report.
    ~TInstrumentOps() override;

    // "КВР: Получить данные" and "УВК: Получить данные" on the port at `Port`.
    void KVRDownloadActExecute(const std::string &Port);
    void UVKDownloadActExecute(const std::string &Port);
    // "КВР: Задать программу..." on the port at `Port`.
    void KVRProgramActExecute(const std::string &Port);

    TDeviceList Devices;
    // The client of the operation started last; the cancel handlers act on it.
    TDeviceClient *Client_ = nullptr;
    TDownloadFrm *DownloadFrm;
    TForm5 *ProgramDlg;

private:
    void StartDownload(TDownloadKind Kind, const std::string &Port);
    void DownloadResponse(TDownloadKind Kind, std::uint64_t Session, const TResponse &R);
    void OnCancel();
    void OnFormClose();
    void SendProgram();
    void CloseProgramDlg();
    void CancelProgram();
    void ProgramResponse(std::uint64_t Session, const TResponse &R);
    // The final report's error: its log line and the message box over `over`, if any.
    void ReportFailure(const std::exception &E, QWidget *over);
    TLogHandler LogHandler();

    TInstrumentHost &FHost;
    // The program dialog's client (Client_ as its own type).
    TKVRClient *FProgramClient = nullptr;
    // Counts the operations started: a late report of an earlier one (a UVK cancel arrives after
    // its dialog has closed) must not close the dialog of the next one.
    std::uint64_t FSession = 0;
    // The current download's final report has come.
    bool FDownloadDone = false;
};

}  // namespace velinta
