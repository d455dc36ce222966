#include "app/instrument_ops.h"

#include <memory>

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/instrument_host.h"
#include "app/program_dialog.h"
#include "core/common/error_text_ru.h"
#include "core/data/jex_data.h"
#include "devices/device_errors.h"
#include "devices/downloaded_record.h"
#include "devices/kvr_client.h"

namespace velinta {

namespace {

constexpr int kInitialMaximum = 100;

}  // namespace

TInstrumentOps::TInstrumentOps(TInstrumentHost &Host, QObject *parent)
    : QObject(parent),
      DownloadFrm(new TDownloadFrm(Host.HostWindow())),
      ProgramDlg(new TForm5(Host.HostWindow())),
      FHost(Host) {}

TInstrumentOps::~TInstrumentOps() {
    Devices.Clear();
    delete ProgramDlg;
    delete DownloadFrm;
}

TLogHandler TInstrumentOps::LogHandler() {
    return [this](const std::string &line) { FHost.Log(QString::fromStdString(line)); };
}

void TInstrumentOps::ReportFailure(const std::exception &E, QWidget *over) {
    FHost.Log(QStringLiteral("Done Excetpion ") + QString::fromUtf8(E.what()));
    std::string text = RequestErrorNotice(E);
    // Where the notice falls back on the error's own words (a reader's, an instrument's "CRC"),
    // the window gives them in Russian; the log above keeps them as they came.
    if (!text.empty() && RequestErrorText(E).empty()) text = ErrorTextRu(E);
    if (!text.empty()) FHost.ShowMessage(over, QString::fromStdString(text));
}

// --- Downloads -----------------------------------------------------------

void TInstrumentOps::KVRDownloadActExecute(const std::string &Port) { StartDownload(TDownloadKind::KVR, Port); }

void TInstrumentOps::UVKDownloadActExecute(const std::string &Port) { StartDownload(TDownloadKind::UVK, Port); }

void TInstrumentOps::StartDownload(TDownloadKind Kind, const std::string &Port) {
    if (!FHost.DoSave()) return;

    DownloadFrm->DownloadPrB->setMaximum(kInitialMaximum);
    DownloadFrm->DownloadPrB->setValue(0);
    DownloadFrm->DownloadLbl->setText(QString());
    DownloadFrm->CancelBtn->setText(QStringLiteral("Отмена"));
    DownloadFrm->setWindowTitle(FHost.HostWindow()->windowTitle());
    DownloadFrm->OnClose = [this] { OnFormClose(); };
    DownloadFrm->OnCancelClick = [this] { OnCancel(); };

    const std::uint64_t session = ++FSession;
    FDownloadDone = false;
    TDeviceClient &client = Devices.GetClient(Kind, Port);
    Client_ = &client;
    client.Request(LogHandler(), [this, Kind, session](const TResponse &R) { DownloadResponse(Kind, session, R); });
    // A port that could not be opened has ended the download already, and its message has been
    // shown: a progress dialog for it would wait for nothing.
    if (!FDownloadDone) DownloadFrm->exec();
}

void TInstrumentOps::DownloadResponse(TDownloadKind Kind, std::uint64_t Session, const TResponse &R) {
    const bool current = Session == FSession;
    if (!R.Done) {
        if (current)
            DownloadFrm->SetProgress(
                DownloadProgress(Kind, R.BytesReceived, R.BytesExpected, R.StartTry, R.StartTries));
        return;
    }
    if (current) FDownloadDone = true;
    if (R.Exception != nullptr) {
        ReportFailure(*R.Exception,
                      DownloadFrm->isVisible() ? static_cast<QWidget *>(DownloadFrm) : FHost.HostWindow());
    }
    if (R.Stream != nullptr) {
        FHost.Log(QStringLiteral("Done OK"));
        // A record of its own: a stream the reader refuses leaves the shown record alone, and the
        // error travels back to the client, which reports it once more.
        FHost.TakeOverRecord(std::make_unique<TJEXData>(DownloadedRecord(Kind, R)));
    } else {
        FHost.Log(QStringLiteral("Done BAD"));
    }
    if (!current) return;
    DownloadFrm->OnClose = nullptr;
    DownloadFrm->accept();
}

void TInstrumentOps::OnCancel() {
    DownloadFrm->OnClose = nullptr;
    if (Client_ != nullptr) Client_->Cancel();
}

void TInstrumentOps::OnFormClose() {
    if (Client_ != nullptr) Client_->Cancel();
}

// --- Measurement program -------------------------------------------------

void TInstrumentOps::KVRProgramActExecute(const std::string &Port) {
    const QDateTime now = QDateTime::currentDateTime();
    ProgramDlg->OKBtn->setText(QStringLiteral("ОК"));
    ProgramDlg->CancelBtn->setText(QStringLiteral("Отмена"));
    ProgramDlg->setWindowTitle(FHost.HostWindow()->windowTitle());
    ProgramDlg->OnClose = nullptr;
    ProgramDlg->OnOKClick = [this] { SendProgram(); };
    ProgramDlg->OnCancelClick = [this] { CloseProgramDlg(); };
    ProgramDlg->SetStart(now);
    FProgramClient = &Devices.GetKVRClient(Port);
    Client_ = FProgramClient;
    ProgramDlg->exec();
}

void TInstrumentOps::CloseProgramDlg() { ProgramDlg->accept(); }

void TInstrumentOps::SendProgram() {
    ProgramDlg->OnClose = [this] { OnFormClose(); };
    ProgramDlg->OnCancelClick = [this] { CancelProgram(); };
    const std::uint64_t session = ++FSession;
    // The dialog stays open until the final report.
    FProgramClient->WriteProgram(ProgramDlg->ReadProgram(), LogHandler(),
                                 [this, session](const TResponse &R) { ProgramResponse(session, R); });
}

void TInstrumentOps::CancelProgram() {
    ProgramDlg->OnClose = nullptr;
    if (Client_ != nullptr) Client_->Cancel();
}

void TInstrumentOps::ProgramResponse(std::uint64_t Session, const TResponse &R) {
    if (!R.Done) {
        FHost.Log(QStringLiteral("NOP"));
        return;
    }
    if (R.Exception != nullptr) {
        ReportFailure(*R.Exception, ProgramDlg->isVisible() ? static_cast<QWidget *>(ProgramDlg) : FHost.HostWindow());
    }
    FHost.Log(R.Stream != nullptr ? QStringLiteral("Done OK") : QStringLiteral("Done BAD"));
    // The logger answers the program with nothing to show: without a word the user cannot tell
    // a program taken from a dialog closed by hand.
    if (R.Exception == nullptr && R.Stream != nullptr) {
        const QString written = QStringLiteral("Программа записана в прибор.");
        FHost.Log(written);
        FHost.ShowStatus(written);
    }
    if (Session != FSession) return;
    ProgramDlg->OnClose = nullptr;
    ProgramDlg->accept();
}

}  // namespace velinta
