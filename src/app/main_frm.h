#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPoint>
#include <QPointF>
#include <QString>

#include "app/about_dialog.h"
#include "app/file_name.h"
#include "app/instrument_host.h"
#include "app/stats_row.h"
#include "app/user_dialogs.h"
#include "app/view_controller.h"
#include "core/settings/settings.h"
#include "core/viewer/view_model.h"
#include "core/viewer/viziers.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace velinta {

class TJEXData;
class TChannelChart;
class TDeviceMenu;
class TInstrumentOps;
class TRecentFilesMenu;
class THistogramChart;
class TOverviewStrip;
class TSettingsFrm;
class TSpectrumDialog;
class TExceedanceDlg;

// The main window: owns the measurement record and the viewer state, carries
// every user command, and hosts the chart area.
class TMainFrm : public QMainWindow, public TInstrumentHost {
    Q_OBJECT
public:
    static constexpr int kStatLabels = 11;

    // `dialogs` answers every question the window asks (the real dialogs
    // unless a test brings its own).
    explicit TMainFrm(std::unique_ptr<TUserDialogs> dialogs = nullptr, QWidget *parent = nullptr);
    ~TMainFrm() override;

    // --- State -----------------------------------------------------------
    // Declared first so that it is freed last.
    std::unique_ptr<TJEXData> JEXData;
    TViewModel FModel;  // FChannels, ViewS, ViewMode, the rungs, the axes, the view
    // Every change of the view goes through it; the charts, the strip and the
    // statistics row follow its notifications.
    TViewController FView{FModel};
    TSettings FSettings;
    // The settings as the file held them when the window read it: what the window changed since
    // is told apart from what other writers changed in the file.
    TSettings FSettingsAtStart;
    std::unique_ptr<TVizierList> FViziers;
    std::string FTheme;  // "dark" or anything else
    TAboutDialog AboutDlg;
    TFileDialogSetup OpenFileDialog;
    TFileDialogSetup SaveFileDialog;
    TFileDialogSetup ExportFileDialog;
    // The file the record was read from or saved to last; empty for the start's empty record
    // and for a download not saved yet. Named in the caption.
    TFileName FFileName;

    // --- Controls --------------------------------------------------------
    QWidget *StatsRow = nullptr;
    std::array<TStatLabel *, kStatLabels> Labels{};  // Label1 .. Label11
    QWidget *ChartArea = nullptr;
    QWidget *StripPanel = nullptr;
    TOverviewStrip *OverviewStrip = nullptr;
    TChannelChart *ChannelChart = nullptr;
    THistogramChart *HistogramChart = nullptr;
    QStatusBar *StatusBar = nullptr;
    TStatLabel *MeasureLabel = nullptr;  // in the status bar: the A and B read-out
    // Which shown channel the A and B read-out covers, or all of them: in "Вид" and as the
    // read-out's context menu.
    QMenu *MeasureChannelMenu = nullptr;
    TSettingsFrm *SettingsFrm = nullptr;      // created once, reused
    TSpectrumDialog *SpectrumDlg = nullptr;   // "Спектр": made on first use, then shown again
    TExceedanceDlg *ExceedanceDlg = nullptr;  // "Выходы за уровни": made when first asked for, then kept
    // The "Прибор" menu with its port scan (ComPorts, RefreshTimer), and the operations it starts
    // (Devices, Client_, the download and program dialogs).
    std::unique_ptr<TInstrumentOps> Instruments;
    std::unique_ptr<TDeviceMenu> DeviceMenu;

    QMenu *MenuFile = nullptr;
    QMenu *MenuView = nullptr;
    QMenu *MenuDevice = nullptr;  // "Прибор"
    QMenu *MenuSettings = nullptr;
    QMenu *MenuHelp = nullptr;
    QMenu *MenuRecent = nullptr;  // "Недавние файлы"
    TRecentFilesMenu *RecentFiles = nullptr;

    QAction *OpenAct = nullptr;
    QAction *SaveAct = nullptr;
    QAction *ExportAct = nullptr;
    QAction *ExportImageAct = nullptr;
    QAction *ReportAct = nullptr;  // "Отчёт PDF..."
    QAction *PrintAct = nullptr;   // "Печать..."
    QAction *ExitAct = nullptr;
    QAction *ViziersAct = nullptr;
    QAction *ExceedanceAct = nullptr;    // "Выходы за уровни..."
    QAction *MeasureAct = nullptr;       // "Измерение": the A and B cursors
    QAction *MeasureStatsAct = nullptr;  // "Статистика между A и B"
    QAction *ChannelsAct = nullptr;
    QAction *Channel1Act = nullptr;
    QAction *Channel2Act = nullptr;
    QAction *Channel3Act = nullptr;
    QAction *HistogramAct = nullptr;
    QAction *SpectrumAct = nullptr;  // "Спектр" (key S)
    QAction *ZoomFitAct = nullptr;
    QAction *AutoScaleAct = nullptr;  // "Автомасштаб"
    QAction *Zoom101Act = nullptr;
    QAction *Pan1Act = nullptr;
    QAction *Pan100Act = nullptr;
    QAction *PanLeftAct = nullptr;
    QAction *PanRightAct = nullptr;
    QAction *ZoomInAct = nullptr;
    QAction *ZoomOutAct = nullptr;
    QAction *DarkThemeAct = nullptr;
    QAction *SettingsAct = nullptr;
    QAction *AboutAct = nullptr;
    QAction *KVRDownloadAct = nullptr;
    QAction *KVRProgramAct = nullptr;
    QAction *UVKDownloadAct = nullptr;

    // --- File commands ---------------------------------------------------
    // True when the caller may go on: nothing unsaved, saved, or dropped.
    bool DoSave() override;
    void OpenActExecute();
    void SaveActExecute();
    void SaveActUpdate();
    void ExportActExecute();
    // The chart area as shown (statistics row, strip, chart): a PNG at the screen's pixel ratio, or an SVG.
    void ExportImageActExecute();
    // A page of the view: the record's facts, the chart, the statistics, the level lines and the
    // read-out; as a PDF file, or on a printer. Only for a record with samples.
    void ReportActExecute();
    void PrintActExecute();
    void ReportActUpdate();
    void ExitActExecute();
    void AboutActExecute();
    // The caption names the record's file and marks unsaved changes (see WindowCaption).
    void UpdateCaption();
    // Asks for a name in the record's own format and saves there; false when the user cancels.
    // A failure to write throws.
    bool SaveRecordAs();
    // The window now shows the file `fileName`: its caption and "Недавние файлы" say so.
    void ShowsFile(const TFileName &fileName);
    // Loads `fileName` into a record of its own and shows it; on failure the
    // error is shown and the window keeps its record. True on success.
    bool OpenFile(const TFileName &fileName);
    // A name typed or picked in a dialog.
    bool OpenFile(const QString &fileName) { return OpenFile(FileNameOf(fileName)); }
    // Files dropped on the window: the first opens as "Открыть..." would open it.
    void OpenDroppedFiles(const std::vector<TFileName> &fileNames);
    // Shows a freshly filled record in place of the current one. Whatever
    // fills a record (a file, a finished download) fills a new one and hands
    // it over here only on success, so a failure never touches what is shown.
    void TakeOverRecord(std::unique_ptr<TJEXData> record) override;
    // The instruments' exchange lines go to LogSink; without one they are discarded.
    void Log(QObject *Sender, const QString &Message);
    std::function<void(const QString &)> LogSink;

    // --- Instruments -----------------------------------------------------
    // One refresh of the "Прибор" menu.
    void UCPAll();
    QWidget *HostWindow() override { return this; }
    void ShowMessage(QWidget *parent, const QString &text) override;
    void Log(const QString &text) override { Log(nullptr, text); }
    void ShowStatus(const QString &text) override;

    // --- Viewer ----------------------------------------------------------
    void UpdateData();
    void ChannelsActExecute();
    void Channel1ActExecute();
    void Channel2ActExecute();
    void Channel3ActExecute();
    void HistogramActExecute();
    // "Канал 3" only for a record that has samples for it.
    void Channel3ActUpdate();
    // The spectrum of the shown channels in a window of its own beside this one.
    void SpectrumActExecute();

    // --- Navigation ------------------------------------------------------
    // The context menu of a channel axis (or of the chart, from the keyboard) at `globalPos`.
    void Chart1AxisMenu(QPoint globalPos);
    // The wheel over either chart, the mouse at `globalPos`.
    void Chart1MouseWheel(QPoint globalPos, int WheelDelta);
    // The time under the mouse (ChannelChart pixels) and the values of the shown channels' samples
    // nearest to it.
    void Chart1MouseMove(QPointF pos);
    // After a change of the view: the read-out at the cursor where the mouse rests on the chart,
    // else the texts of the last statistics refresh.
    void FollowPointReadout();

    // --- Viziers and themes ----------------------------------------------
    void ViziersActExecute();
    void ViziersActUpdate();
    // Opens (or brings up) "Выходы за уровни" over the shown channels' drawn viziers.
    void ExceedanceActExecute();

    // --- A and B measuring cursors ---------------------------------------
    void MeasureActExecute();
    void MeasureActUpdate();
    // The statistics of the samples between A and B, in the status bar.
    void MeasureStatsActExecute();
    void SetTheme(const std::string &Value);
    void DarkThemeActExecute();
    void DarkThemeActUpdate();

    // --- Settings --------------------------------------------------------
    void SettingsActExecute();
    void LoadSettings();
    void SaveSettings();
    // Settings -> the window: position, viziers, theme, simplified drawing.
    void LoadFromSettings();
    // The window -> settings (the position only while the window is normal).
    void SaveToSettings();
    void SetSettings(const TSettings &Value);
    // [Ports] Extra as the settings file holds it at this moment; asked for by every port scan.
    std::vector<std::string> ExtraPorts();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateControls();
    // The file dialogs start in the folder used last (kept in the settings) and remember the
    // folder of the name they return.
    std::optional<QString> AskOpenName(TFileDialogSetup dialog);
    std::optional<QString> AskSaveName(TFileDialogSetup dialog);
    void RememberFolder(const std::optional<QString> &name);
    void CreateActions();
    // "Спектр" in "Вид" right after "Гистограмма".
    void CreateSpectrumAction();
    void CreateReportActions();
    void FormCreate();
    bool FormCloseQuery();
    // Once at start: the axes, the level lines on the chart and the light theme.
    void SetUpCharts();
    // Runs a user command; an error it raises is shown and the program goes on.
    template <class F>
    void RunCommand(F &&command);
    // A character key of another keyboard layout runs the action whose
    // shortcut sits on the same key of the Latin layout.
    bool FormKeyDown(QKeyEvent *event);

    // The statistics row shows the texts of the last refresh.
    void ShowStatTexts();
    void CreateMeasureLabel();
    void ShowMeasureReadout();
    void ShowMeasureText(const TReadoutText &text);
    // One checkable item per shown channel and "Все каналы".
    void FillMeasureChannelMenu();

    std::unique_ptr<TUserDialogs> FDialogs;
    // "Велинта V1.0.0.1": the caption's first part, whatever the record.
    QString FProgramCaption;
};

}  // namespace velinta
