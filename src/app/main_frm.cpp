#include "app/main_frm.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_version.h"
#include "app/busy_cursor.h"
#include "app/channel_chart.h"
#include "app/chart_image.h"
#include "app/device_menu.h"
#include "app/exceedance_dialog.h"
#include "app/export_dialog.h"
#include "app/file_filters.h"
#include "app/histogram_chart.h"
#include "app/instrument_ops.h"
#include "app/layout_keys.h"
#include "app/overview_strip.h"
#include "app/recent_files_menu.h"
#include "app/report_painter.h"
#include "app/settings_form.h"
#include "app/spectrum_dialog.h"
#include "app/stats_row.h"
#include "app/window_caption.h"
#include "core/common/error_text_ru.h"
#include "core/common/errors.h"
#include "core/data/jex_channels.h"
#include "core/data/jex_data.h"
#include "core/settings/settings_merge.h"
#include "core/settings/window_placement.h"
#include "core/viewer/nearest.h"
#include "core/viewer/statistics.h"
#include "core/viewer/theme.h"

namespace velinta {

namespace {

const QString kCaption = ProgramName();
constexpr int kStatsHeight = 50;
constexpr int kStripHeight = 18;
constexpr int kStatusHeight = 22;
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

const QString kOpenFilter = QStringLiteral("Все файлы данных|*.kvr;*.uvk;*.jex|Все файлы|*.*");
const QString kExportFilter = QStringLiteral("CSV (разделитель - точка с запятой)|*.csv|Все файлы|*.*");
const QString kImageFilter = QStringLiteral("Изображение PNG|*.png|Изображение SVG|*.svg");
// An empty recording looks the same as a load that failed without a word: the status bar says which it is.
const QString kNoRecords = QStringLiteral("В файле нет записей: ");
const QString kReportFilter = QStringLiteral("Документ PDF|*.pdf");

// What the empty record shows before anything is loaded.
void SetStartContent(TJEXData &record) {
    record.Channels = JEXChannels();
    record.Scales = JEXScales();
}

// One vizier setting per vizier of the list.
static_assert(TVizierList::kCount == TSettings::kVizierCount);

}  // namespace

TMainFrm::TMainFrm(std::unique_ptr<TUserDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent), FDialogs(dialogs ? std::move(dialogs) : std::make_unique<TQtUserDialogs>()) {
    setObjectName(QStringLiteral("MainFrm"));
    CreateControls();
    CreateActions();
    FormCreate();
    SettingsFrm = new TSettingsFrm(this, FDialogs.get());
}

TMainFrm::~TMainFrm() {
    // The device clients first: a running exchange must not report into a window half gone.
    DeviceMenu.reset();
    Instruments.reset();
    // The charts look into the model and the record: they go next.
    delete centralWidget();
}

// --- Construction --------------------------------------------------------

void TMainFrm::CreateControls() {
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *statsRow = new TStatsRow(central);
    statsRow->setObjectName(QStringLiteral("Layout2"));
    statsRow->setFixedHeight(kStatsHeight);
    std::copy(statsRow->Labels.begin(), statsRow->Labels.end(), Labels.begin());
    StatsRow = statsRow;
    column->addWidget(StatsRow);

    ChartArea = new QWidget(central);
    ChartArea->setObjectName(QStringLiteral("Layout1"));
    auto *chartArea = new QVBoxLayout(ChartArea);
    chartArea->setContentsMargins(0, 0, 0, 0);
    chartArea->setSpacing(0);
    StripPanel = new QWidget(ChartArea);
    StripPanel->setObjectName(QStringLiteral("Panel1"));
    StripPanel->setFixedHeight(kStripHeight);
    auto *strip = new QVBoxLayout(StripPanel);
    strip->setContentsMargins(0, 0, 0, 0);
    OverviewStrip = new TOverviewStrip(FView, StripPanel);
    strip->addWidget(OverviewStrip);
    chartArea->addWidget(StripPanel);
    ChannelChart = new TChannelChart(FView, ChartArea);
    chartArea->addWidget(ChannelChart, 1);
    HistogramChart = new THistogramChart(FView, ChartArea);
    chartArea->addWidget(HistogramChart, 1);
    column->addWidget(ChartArea, 1);
    setCentralWidget(central);

    connect(ChannelChart, &TChannelChart::CursorMoved, this, [this](QPointF pos) { Chart1MouseMove(pos); });
    connect(ChannelChart, &TChannelChart::ZoomDragged, this,
            [this](double left, double right) { RunCommand([&] { FView.ZoomPixels(left, right); }); });
    connect(ChannelChart, &TChannelChart::UndoDragged, this, [this] { RunCommand([&] { FView.UndoZoom(); }); });
    connect(ChannelChart, &TChannelChart::Panned, this,
            [this](double dx) { RunCommand([&] { FView.PanPixels(dx); }); });
    connect(ChannelChart, &TChannelChart::AxisMenuRequested, this, [this](QPoint at) { Chart1AxisMenu(at); });
    connect(ChannelChart, &TChannelChart::WheelTurned, this,
            [this](QPoint global, int delta) { RunCommand([&] { Chart1MouseWheel(global, delta); }); });
    connect(HistogramChart, &THistogramChart::WheelTurned, this,
            [this](QPoint global, int delta) { RunCommand([&] { Chart1MouseWheel(global, delta); }); });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar->setSizeGripEnabled(true);
    StatusBar->setFixedHeight(kStatusHeight);
    setStatusBar(StatusBar);
    CreateMeasureLabel();
}

void TMainFrm::CreateMeasureLabel() {
    MeasureLabel = new TStatLabel(StatusBar);
    MeasureLabel->setObjectName(QStringLiteral("MeasureLabel"));
    MeasureLabel->setAccessibleName(QStringLiteral("Измерение"));
    // The read-out is long: it may be cut at the bar's end rather than widen the window.
    MeasureLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The read-out picks its channel from the same menu as "Вид" offers.
    MeasureLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MeasureLabel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { MeasureChannelMenu->popup(MeasureLabel->mapToGlobal(at)); });
    QFont font = MeasureLabel->font();
    font.setPointSizeF(font.pointSizeF() * TStatsRow::kFontScale);
    MeasureLabel->setFont(font);
    MeasureLabel->hide();
    StatusBar->addWidget(MeasureLabel, 1);
    connect(ChannelChart, &TChannelChart::MeasureCursorDragged, this,
            [this](TMeasureCursor which, double x) { RunCommand([&] { FView.MoveMeasureCursor(which, x); }); });
}

void TMainFrm::CreateActions() {
    const auto make = [this](QAction *&action, const char *name, const QString &caption) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
    };
    make(OpenAct, "OpenAct", QStringLiteral("Открыть..."));
    make(SaveAct, "SaveAct", QStringLiteral("Сохранить"));
    make(ExportAct, "ExportAct", QStringLiteral("Экспорт..."));
    make(ExportImageAct, "ExportImageAct", QStringLiteral("Экспорт изображения..."));
    make(ExitAct, "ExitAct", QStringLiteral("Выход"));
    make(ViziersAct, "ViziersAct", QStringLiteral("Визиры"));
    make(MeasureAct, "MeasureAct", QStringLiteral("Измерение"));
    make(MeasureStatsAct, "MeasureStatsAct", QStringLiteral("Статистика между A и B"));
    make(ChannelsAct, "ChannelsAct", QStringLiteral("Все каналы"));
    make(Channel1Act, "Channel1Act", QStringLiteral("Канал 1"));
    make(Channel2Act, "Channel2Act", QStringLiteral("Канал 2"));
    make(Channel3Act, "Channel3Act", QStringLiteral("Канал 3"));
    make(HistogramAct, "HistogramAct", QStringLiteral("Гистограмма"));
    make(ZoomFitAct, "ZoomFitAct", QStringLiteral("Вся запись"));
    make(AutoScaleAct, "AutoScaleAct", QStringLiteral("Автомасштаб"));
    make(Zoom101Act, "Zoom101Act", QStringLiteral("1 пиксел на 1 отсчет"));
    make(Pan1Act, "Pan1Act", QStringLiteral("Сдвиг вначало"));
    make(Pan100Act, "Pan100Act", QStringLiteral("Сдвиг вконец"));
    make(PanLeftAct, "PanLeftAct", QStringLiteral("Сдвиг влево"));
    make(PanRightAct, "PanRightAct", QStringLiteral("Сдвиг вправо"));
    make(ZoomInAct, "ZoomInAct", QStringLiteral("Больше в 1.2 раза"));
    make(ZoomOutAct, "ZoomOutAct", QStringLiteral("Меньше в 1.2 раза"));
    make(DarkThemeAct, "DarkThemeAct", QStringLiteral("Темная тема"));
    make(SettingsAct, "SettingsAct", QStringLiteral("Параметры..."));
    make(AboutAct, "AboutAct", QStringLiteral("О программе"));
    make(KVRDownloadAct, "KVRDownloadAct", QStringLiteral("КВР: Получить данные"));
    make(KVRProgramAct, "KVR2Act", QStringLiteral("КВР: Задать программу..."));
    make(UVKDownloadAct, "UVKDownloadAct", QStringLiteral("УВК: Получить данные"));
    ViziersAct->setCheckable(true);
    MeasureAct->setCheckable(true);
    MeasureStatsAct->setEnabled(false);
    DarkThemeAct->setCheckable(true);

    const auto connectTo = [this](QAction *action, void (TMainFrm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    connectTo(OpenAct, &TMainFrm::OpenActExecute);
    connectTo(SaveAct, &TMainFrm::SaveActExecute);
    connectTo(ExportAct, &TMainFrm::ExportActExecute);
    connectTo(ExportImageAct, &TMainFrm::ExportImageActExecute);
    connectTo(ExitAct, &TMainFrm::ExitActExecute);
    connectTo(ChannelsAct, &TMainFrm::ChannelsActExecute);
    connectTo(Channel1Act, &TMainFrm::Channel1ActExecute);
    connectTo(Channel2Act, &TMainFrm::Channel2ActExecute);
    connectTo(Channel3Act, &TMainFrm::Channel3ActExecute);
    connectTo(HistogramAct, &TMainFrm::HistogramActExecute);
    connectTo(ViziersAct, &TMainFrm::ViziersActExecute);
    connectTo(MeasureAct, &TMainFrm::MeasureActExecute);
    connectTo(MeasureStatsAct, &TMainFrm::MeasureStatsActExecute);
    // The navigation commands are the view controller's own.
    const auto connectToView = [this](QAction *action, void (TViewController::*command)()) {
        connect(action, &QAction::triggered, this,
                [this, command] { RunCommand([this, command] { (FView.*command)(); }); });
    };
    connectToView(ZoomFitAct, &TViewController::ZoomFit);
    connectToView(AutoScaleAct, &TViewController::AutoScale);
    connectToView(Zoom101Act, &TViewController::Zoom101);
    connectToView(Pan1Act, &TViewController::Pan1);
    connectToView(Pan100Act, &TViewController::Pan100);
    connectToView(PanLeftAct, &TViewController::PanLeft);
    connectToView(PanRightAct, &TViewController::PanRight);
    connectToView(ZoomInAct, &TViewController::ZoomIn);
    connectToView(ZoomOutAct, &TViewController::ZoomOut);
    connectTo(DarkThemeAct, &TMainFrm::DarkThemeActExecute);
    connectTo(SettingsAct, &TMainFrm::SettingsActExecute);
    connectTo(AboutAct, &TMainFrm::AboutActExecute);

    // Alt and the underlined letter open a menu from the keyboard.
    MenuFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MenuView = menuBar()->addMenu(QStringLiteral("&Вид"));
    MenuDevice = menuBar()->addMenu(QStringLiteral("&Прибор"));
    MenuSettings = menuBar()->addMenu(QStringLiteral("&Настройки"));
    MenuHelp = menuBar()->addMenu(QStringLiteral("&Справка"));
    // F10 enters the menu bar at its first menu, as in the other desktop programs.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("MenuBarKey"));
    connect(menuKey, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(MenuFile->menuAction()); });
    MenuDevice->setObjectName(QStringLiteral("MenuItem24"));
    connect(MenuFile, &QMenu::aboutToShow, this, [this] { SaveActUpdate(); });
    connect(MenuView, &QMenu::aboutToShow, this, [this] {
        ViziersActUpdate();
        MeasureActUpdate();
        DarkThemeActUpdate();
    });

    // An action shows in its menu once its command works; until then it stays
    // out of the menus and disabled, so neither a click nor a key reaches it.
    struct TMenuEntry {
        QMenu *Menu;
        QAction *Action;
        bool Ready;
    };
    const TMenuEntry entries[] = {
        {MenuFile, OpenAct, true},        {MenuFile, SaveAct, true},         {MenuFile, ExportAct, true},
        {MenuFile, ExportImageAct, true}, {MenuFile, ExitAct, true},         {MenuView, ViziersAct, true},
        {MenuView, MeasureAct, true},     {MenuView, MeasureStatsAct, true}, {MenuView, ChannelsAct, true},
        {MenuView, Channel1Act, true},    {MenuView, Channel2Act, true},     {MenuView, Channel3Act, true},
        {MenuView, HistogramAct, true},   {MenuView, ZoomFitAct, true},      {MenuView, AutoScaleAct, true},
        {MenuView, Zoom101Act, true},     {MenuView, Pan1Act, true},         {MenuView, Pan100Act, true},
        {MenuView, PanLeftAct, true},     {MenuView, PanRightAct, true},     {MenuView, ZoomInAct, true},
        {MenuView, ZoomOutAct, true},     {MenuView, DarkThemeAct, true},    {MenuSettings, SettingsAct, true},
        {MenuHelp, AboutAct, true},
    };
    for (const TMenuEntry &e : entries) {
        if (!e.Ready) {
            e.Action->setEnabled(false);
            continue;
        }
        e.Menu->addAction(e.Action);
        // Also on the window, so that the shortcut works with every menu closed.
        addAction(e.Action);
    }
    // "Выходы за уровни..." right after "Визиры", whose levels it measures.
    make(ExceedanceAct, "ExceedanceAct", QStringLiteral("Выходы за уровни..."));
    connectTo(ExceedanceAct, &TMainFrm::ExceedanceActExecute);
    const QList<QAction *> viewActions = MenuView->actions();
    const qsizetype viziersAt = viewActions.indexOf(ViziersAct);
    MenuView->insertAction(viziersAt + 1 < viewActions.size() ? viewActions[viziersAt + 1] : nullptr, ExceedanceAct);
    addAction(ExceedanceAct);
    // "Недавние файлы" right after "Экспорт...".
    MenuRecent = new QMenu(QStringLiteral("Недавние файлы"), this);
    MenuRecent->setObjectName(QStringLiteral("MenuRecent"));
    const QList<QAction *> fileItems = MenuFile->actions();
    const qsizetype exportAt = fileItems.indexOf(ExportAct);
    // "Канал измерения" right after "Статистика между A и B".
    MeasureChannelMenu = new QMenu(QStringLiteral("Канал измерения"), this);
    MeasureChannelMenu->setObjectName(QStringLiteral("MeasureChannelMenu"));
    MeasureChannelMenu->setEnabled(false);
    const QList<QAction *> viewItems = MenuView->actions();
    const qsizetype statsAt = viewItems.indexOf(MeasureStatsAct);
    MenuView->insertMenu(statsAt + 1 < viewItems.size() ? viewItems[statsAt + 1] : nullptr, MeasureChannelMenu);
    MenuFile->insertMenu(exportAt + 1 < fileItems.size() ? fileItems[exportAt + 1] : nullptr, MenuRecent);
    RecentFiles = new TRecentFilesMenu(
        MenuRecent, FSettings.RecentFiles,
        [this](const std::string &name) {
            RunCommand([&] {
                if (DoSave()) OpenFile(name);
            });
        },
        [this](const std::string &name) {
            StatusBar->showMessage(QStringLiteral("Файл не найден и убран из списка: ") + DisplayName(name));
        });
    CreateSpectrumAction();
    CreateReportActions();
    setAcceptDrops(true);
    // Not in a menu themselves: every port item of "Прибор" shows their captions and runs their
    // operations with its own port.
    for (QAction *a : {KVRDownloadAct, KVRProgramAct, UVKDownloadAct}) a->setEnabled(false);
}

void TMainFrm::CreateSpectrumAction() {
    SpectrumAct = new QAction(QStringLiteral("Спектр"), this);
    SpectrumAct->setObjectName(QStringLiteral("SpectrumAct"));
    SpectrumAct->setShortcut(QKeySequence(Qt::Key_S));
    connect(SpectrumAct, &QAction::triggered, this, [this] { RunCommand([this] { SpectrumActExecute(); }); });
    const QList<QAction *> viewItems = MenuView->actions();
    const qsizetype histogramAt = viewItems.indexOf(HistogramAct);
    MenuView->insertAction(histogramAt + 1 < viewItems.size() ? viewItems[histogramAt + 1] : nullptr, SpectrumAct);
    // Also on the window, so that the key works with every menu closed.
    addAction(SpectrumAct);
}

// "Отчёт PDF..." and "Печать..." before "Выход".
void TMainFrm::CreateReportActions() {
    ReportAct = new QAction(QStringLiteral("Отчёт PDF..."), this);
    ReportAct->setObjectName(QStringLiteral("ReportAct"));
    PrintAct = new QAction(QStringLiteral("Печать..."), this);
    PrintAct->setObjectName(QStringLiteral("PrintAct"));
    PrintAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    for (QAction *a : {ReportAct, PrintAct}) {
        MenuFile->insertAction(ExitAct, a);
        addAction(a);
    }
    connect(ReportAct, &QAction::triggered, this, [this] { RunCommand([this] { ReportActExecute(); }); });
    connect(PrintAct, &QAction::triggered, this, [this] { RunCommand([this] { PrintActExecute(); }); });
    connect(MenuFile, &QMenu::aboutToShow, this, [this] { ReportActUpdate(); });
}

void TMainFrm::FormCreate() {
    AboutDlg.Caption = kCaption;
    FProgramCaption = kCaption + QStringLiteral(" V") + GetApplicationVersionString();
    UpdateCaption();

    OpenFileDialog.Filter = QtFileFilter(kOpenFilter);
    ExportFileDialog.Filter = QtFileFilter(kExportFilter);
    ExportFileDialog.DefaultExt = QStringLiteral("csv");

    // The desktop's usual keys for the file commands and help.
    OpenAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ExportAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ExitAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    AboutAct->setShortcut(QKeySequence(Qt::Key_F1));
    ViziersAct->setShortcut(QKeySequence(Qt::Key_Q));
    MeasureAct->setShortcut(QKeySequence(Qt::Key_M));
    ChannelsAct->setShortcut(QKeySequence(Qt::Key_1));
    Channel1Act->setShortcut(QKeySequence(Qt::Key_2));
    Channel2Act->setShortcut(QKeySequence(Qt::Key_3));
    Channel3Act->setShortcut(QKeySequence(Qt::Key_4));
    HistogramAct->setShortcut(QKeySequence(Qt::Key_5));
    ZoomFitAct->setShortcut(QKeySequence(Qt::Key_Delete));
    AutoScaleAct->setShortcut(QKeySequence(Qt::Key_A));
    Zoom101Act->setShortcut(QKeySequence(Qt::Key_Insert));
    Pan1Act->setShortcut(QKeySequence(Qt::Key_Home));
    Pan100Act->setShortcut(QKeySequence(Qt::Key_End));
    PanLeftAct->setShortcut(QKeySequence(Qt::Key_Left));
    PanRightAct->setShortcut(QKeySequence(Qt::Key_Right));
    ZoomInAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    ZoomOutAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));

    FViziers = std::make_unique<TVizierList>(
        // A vizier follows whether its channel is shown, not which level of
        // detail happens to draw the channel.
        [this](int channel) { return FView.Model().FChannels.GetItem(channel - 1).Visible; });
    FView.SetViziers(FViziers.get());
    connect(&FView, &TViewController::Changed, this, [this](TViewChanges changes) {
        if (changes & TViewChange::Statistics) ShowStatTexts();
        // The view may move under a resting mouse (an undone zoom, a pan, a key, a new record): the
        // read-out follows at once rather than at the next move.
        if (changes &
            (TViewChange::ViewRange | TViewChange::Channels | TViewChange::Scales | TViewChange::Statistics)) {
            FollowPointReadout();
        }
        // The read-out follows the cursors, the shown channel and its axis title (a new record).
        if (changes & (TViewChange::Measure | TViewChange::Channels | TViewChange::Scales)) ShowMeasureReadout();
    });

    HistogramChart->hide();

    JEXData = std::make_unique<TJEXData>();
    SetStartContent(*JEXData);
    FView.SetRecord(JEXData.get());

    // The client area (status bar included) at its design size, below the
    // menu bar; sized before the settings place it, so the placement sees its
    // real size.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    SetUpCharts();
    LoadSettings();
    RecentFiles->Refresh();
    UpdateData();
    Instruments = std::make_unique<TInstrumentOps>(*this);
    DeviceMenu = std::make_unique<TDeviceMenu>(
        menuBar(), MenuDevice,
        std::vector<TDeviceMenu::TOperation>{
            {KVRDownloadAct,
             [this](const std::string &port) { RunCommand([&] { Instruments->KVRDownloadActExecute(port); }); }},
            {KVRProgramAct,
             [this](const std::string &port) { RunCommand([&] { Instruments->KVRProgramActExecute(port); }); }},
            {UVKDownloadAct,
             [this](const std::string &port) { RunCommand([&] { Instruments->UVKDownloadActExecute(port); }); }}},
        [this] { return ExtraPorts(); });
    connect(DeviceMenu.get(), &TDeviceMenu::ScanFailed, this, [this](const QString &line) { Log(line); });
    UCPAll();
}

void TMainFrm::SetUpCharts() {
    FView.SetUpAxes();
    ChannelChart->SetViziers(FViziers.get());
    FView.SetColors(LightTheme());
}

void TMainFrm::UCPAll() { DeviceMenu->UCPAll(); }

// --- Closing -------------------------------------------------------------

void TMainFrm::closeEvent(QCloseEvent *event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    SaveSettings();
    event->accept();
}

bool TMainFrm::FormCloseQuery() { return DoSave(); }

// --- File commands -------------------------------------------------------

template <class F>
void TMainFrm::RunCommand(F &&command) {
    // Whatever the command changes in the view is shown once, when it is done.
    const TViewController::TBatch batch(FView);
    try {
        command();
    } catch (const std::exception &e) {
        FDialogs->ShowError(this, QString::fromStdString(ErrorTextRu(e)));
    }
}

bool TMainFrm::DoSave() {
    if (!JEXData->Modified) return true;
    switch (FDialogs->AskSaveChanges(this)) {
    case TSaveAnswer::Cancel: return false;
    case TSaveAnswer::No: return true;
    case TSaveAnswer::Yes: break;
    }
    try {
        return SaveRecordAs();
    } catch (const std::exception &e) {
        // Not saved: whatever waited for the answer must not go on.
        FDialogs->ShowError(this, QString::fromStdString(ErrorTextRu(e)));
        return false;
    }
}

bool TMainFrm::SaveRecordAs() {
    // The record's own format only: a dialog without it would let a download be saved under a
    // name no reader recognises.
    SaveFileDialog.Filter = QtFileFilter(QString::fromStdString(JEXData->Filter));
    SaveFileDialog.DefaultExt = QString::fromStdString(JEXData->DefaultExt);
    const std::optional<QString> name = AskSaveName(SaveFileDialog);
    if (!name) return false;
    const TFileName file = FileNameOf(*name);
    JEXData->SaveToFile(file);
    SaveActUpdate();
    ShowsFile(file);
    return true;
}

void TMainFrm::ShowsFile(const TFileName &fileName) {
    FFileName = fileName;
    RecentFiles->Add(fileName);
    UpdateCaption();
}

std::optional<QString> TMainFrm::AskOpenName(TFileDialogSetup dialog) {
    dialog.Directory = DisplayName(FSettings.LastFolder);
    std::optional<QString> name = FDialogs->ExecuteOpen(this, dialog);
    RememberFolder(name);
    return name;
}

std::optional<QString> TMainFrm::AskSaveName(TFileDialogSetup dialog) {
    dialog.Directory = DisplayName(FSettings.LastFolder);
    std::optional<QString> name = FDialogs->ExecuteSave(this, dialog);
    RememberFolder(name);
    return name;
}

void TMainFrm::RememberFolder(const std::optional<QString> &name) {
    if (name && !name->isEmpty()) FSettings.LastFolder = FileNameOf(QFileInfo(*name).absolutePath());
}

void TMainFrm::OpenActExecute() {
    if (!DoSave()) return;
    const std::optional<QString> name = AskOpenName(OpenFileDialog);
    if (name) OpenFile(*name);
}

bool TMainFrm::OpenFile(const TFileName &fileName) {
    // The chart draws straight from the record, so a load that fails half-way
    // must not touch the record on show.
    auto next = std::make_unique<TJEXData>();
    std::optional<QString> error;
    {
        // Also over the hand-over, which builds the levels of detail; the error box below gets the usual cursor.
        const TBusyCursor busy;
        try {
            next->Load(TJEXData::LoaderFor(fileName), fileName);
        } catch (const std::exception &e) {
            error = QString::fromStdString(ErrorTextRu(e));
        }
        if (!error) TakeOverRecord(std::move(next));
    }
    if (error) {
        FDialogs->ShowError(this, *error);
        return false;
    }
    ShowsFile(fileName);
    if (JEXData->da.empty()) StatusBar->showMessage(kNoRecords + DisplayName(fileName));
    return true;
}

void TMainFrm::OpenDroppedFiles(const std::vector<TFileName> &fileNames) {
    if (fileNames.empty() || !DoSave()) return;
    if (OpenFile(fileNames.front()) && fileNames.size() > 1) {
        StatusBar->showMessage(QStringLiteral("Открыт первый из %1 перетащенных файлов: %2")
                                   .arg(fileNames.size())
                                   .arg(DisplayName(fileNames.front())));
    }
}

namespace {

std::vector<TFileName> LocalFiles(const QMimeData *data) {
    std::vector<TFileName> files;
    if (data == nullptr) return files;
    for (const QUrl &url : data->urls()) {
        if (std::optional<TFileName> file = LocalFileOf(url)) files.push_back(std::move(*file));
    }
    return files;
}

}  // namespace

void TMainFrm::dragEnterEvent(QDragEnterEvent *event) {
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent *event) {
    const std::vector<TFileName> files = LocalFiles(event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    // Once the drop has returned to its source: opening may ask the unsaved-changes question.
    QTimer::singleShot(0, this, [this, files] { RunCommand([&] { OpenDroppedFiles(files); }); });
}

void TMainFrm::TakeOverRecord(std::unique_ptr<TJEXData> record) {
    JEXData.swap(record);
    FView.SetRecord(JEXData.get());
    // A download has no file until it is saved; OpenFile names the file it read.
    FFileName.clear();
    // The note on an empty file goes with its record.
    if (StatusBar->currentMessage().startsWith(kNoRecords)) StatusBar->clearMessage();
    UpdateData();
    UpdateCaption();
    // `record` now holds the previous content, which nothing points into any more.
}

void TMainFrm::UpdateCaption() {
    setWindowTitle(WindowCaption(FProgramCaption, FFileName, JEXData != nullptr && JEXData->Modified));
}

void TMainFrm::SaveActExecute() { SaveRecordAs(); }

void TMainFrm::SaveActUpdate() { SaveAct->setEnabled(JEXData->Meta.Size() > 0); }

void TMainFrm::ExportActExecute() {
    const std::optional<QString> name = AskSaveName(ExportFileDialog);
    if (!name) return;
    // The options after the name, as spreadsheets ask for their text export's.
    TExportChoice choice = ExportChoiceOf(FSettings);
    if (!FDialogs->ExecuteExportOptions(this, choice, JEXData->Date != 0)) return;
    StoreExportChoice(choice, FSettings);
    const TTimeView &time = FView.Model().Time;
    const double first = JEXData->da.empty() ? 0 : JEXData->da.front();
    const TBusyCursor busy;
    JEXData->ExportToFile(FileNameOf(*name), LocaleDecimalSeparator(),
                          CsvOptionsOf(choice, first, time.ViewMin, time.ViewMax));
}

void TMainFrm::ExportImageActExecute() {
    const TFileDialogSetup dialog{QtFileFilter(kImageFilter), QStringLiteral("png"), QString()};
    const std::optional<QString> name = AskSaveName(dialog);
    if (!name) return;
    SaveChartImage(*this, FileNameOf(*name), devicePixelRatioF());
}

void TMainFrm::ReportActExecute() {
    const TFileDialogSetup dialog{QtFileFilter(kReportFilter), QStringLiteral("pdf"), QString()};
    const std::optional<QString> name = AskSaveName(dialog);
    if (!name) return;
    const TFileName file = FileNameOf(*name);
    SaveReportPdf(*this, file);
    StatusBar->showMessage(QStringLiteral("Отчёт записан: ") + DisplayName(file));
}

void TMainFrm::PrintActExecute() { PrintReport(*this, *FDialogs); }

void TMainFrm::ReportActUpdate() {
    const bool samples = JEXData != nullptr && !JEXData->da.empty();
    ReportAct->setEnabled(samples);
    PrintAct->setEnabled(samples);
}

void TMainFrm::ExitActExecute() { close(); }

void TMainFrm::AboutActExecute() { AboutDlg.Execute(this); }

void TMainFrm::Log(QObject *, const QString &Message) {
    if (LogSink) LogSink(Message);
}

void TMainFrm::ShowMessage(QWidget *parent, const QString &text) { FDialogs->ShowError(parent, text); }

void TMainFrm::ShowStatus(const QString &text) { StatusBar->showMessage(text); }

// --- Viewer --------------------------------------------------------------

void TMainFrm::UpdateData() {
    const TViewController::TBatch batch(FView);
    FView.TakeRecord();
    FView.ZoomFit();
    ChannelsActExecute();
    FView.RequestStatistics(true);
    SaveActUpdate();
    Channel3ActUpdate();
    ReportActUpdate();
}

void TMainFrm::ChannelsActExecute() { FView.SetView({TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine); }
void TMainFrm::Channel1ActExecute() { FView.SetView({TSe::s1}, FView.Model().ViewMode); }
void TMainFrm::Channel2ActExecute() { FView.SetView({TSe::s2}, FView.Model().ViewMode); }
void TMainFrm::Channel3ActExecute() { FView.SetView({TSe::s3}, FView.Model().ViewMode); }

void TMainFrm::Channel3ActUpdate() { Channel3Act->setEnabled(FView.Model().ChannelHasData(2)); }

void TMainFrm::SpectrumActExecute() {
    if (SpectrumDlg == nullptr) SpectrumDlg = new TSpectrumDialog(FView, this);
    SpectrumDlg->show();
    SpectrumDlg->Refresh();
    SpectrumDlg->raise();
    SpectrumDlg->activateWindow();
}

void TMainFrm::HistogramActExecute() {
    const TViewModel &m = FView.Model();
    FView.SetView(m.ViewS, m.ViewMode == TViMo::vmLine ? TViMo::vmHist : TViMo::vmLine);
}

void TMainFrm::ShowStatTexts() {
    const TStatLabels &text = FView.StatTexts();
    for (std::size_t i = 0; i < Labels.size(); ++i) Labels[i]->SetPlainText(QString::fromStdString(text.Label[i]));
}

// --- Navigation ----------------------------------------------------------

void TMainFrm::Chart1AxisMenu(QPoint globalPos) {
    QMenu menu(ChannelChart);
    menu.setObjectName(QStringLiteral("AxisMenu"));
    menu.setAccessibleName(QStringLiteral("Шкала канала"));
    menu.addAction(AutoScaleAct);
    menu.exec(globalPos);
}

void TMainFrm::Chart1MouseWheel(QPoint globalPos, int WheelDelta) {
    const QPointF pos = ChannelChart->mapFromGlobal(QPointF(globalPos));
    FView.MouseWheel(pos.x(), pos.y(), WheelDelta);
}

void TMainFrm::FollowPointReadout() {
    const std::optional<double> x = ChannelChart->CursorColumn();
    const std::optional<TPointReadout> r =
        x ? FView.PointReadoutAt(*x - ChannelChart->PlotRectF().left()) : std::optional<TPointReadout>();
    if (r) {
        Labels[1]->SetPlainText(QString::fromStdString(r->Time));
        Labels[2]->SetReadout(r->Values);
        return;
    }
    // No cursor over samples: nothing is read out, and what a read-out said before is gone with its view.
    const TStatLabels &text = FView.StatTexts();
    Labels[1]->SetPlainText(QString::fromStdString(text.Label[1]));
    Labels[2]->SetPlainText(QString::fromStdString(text.Label[2]));
}

void TMainFrm::Chart1MouseMove(QPointF pos) {
    const std::optional<TPointReadout> r = FView.PointReadoutAt(pos.x() - ChannelChart->PlotRectF().left());
    if (!r) return;
    Labels[1]->SetPlainText(QString::fromStdString(r->Time));
    Labels[2]->SetReadout(r->Values);
}

// --- Viziers and themes --------------------------------------------------

void TMainFrm::ViziersActExecute() {
    FViziers->SetVisible(!FViziers->FVisible);
    ViziersActUpdate();
    FView.ViziersChanged();
}

void TMainFrm::ViziersActUpdate() { ViziersAct->setChecked(FViziers->FVisible); }

void TMainFrm::ExceedanceActExecute() {
    if (ExceedanceDlg == nullptr) {
        ExceedanceDlg = new TExceedanceDlg(FView, *FViziers, this);
        connect(ExceedanceDlg, &TExceedanceDlg::JumpRequested, this,
                [this](double from, double to) { RunCommand([&] { FView.ZoomRange(from, to); }); });
        // A new record, other shown channels or other viziers: the list would be of another thing.
        connect(&FView, &TViewController::Changed, ExceedanceDlg, [this](TViewChanges changes) {
            if (ExceedanceDlg->isVisible() && changes & (TViewChange::Channels | TViewChange::Viziers)) {
                ExceedanceDlg->Refresh();
            }
        });
    }
    ExceedanceDlg->Refresh();
    ExceedanceDlg->show();
    ExceedanceDlg->raise();
    ExceedanceDlg->activateWindow();
}

// --- A and B measuring cursors -------------------------------------------

void TMainFrm::MeasureActExecute() {
    FView.SetMeasuring(!FView.Measuring());
    MeasureActUpdate();
}

void TMainFrm::MeasureActUpdate() {
    MeasureAct->setChecked(FView.Measuring());
    MeasureStatsAct->setEnabled(FView.Measuring());
    MeasureChannelMenu->setEnabled(FView.Measuring());
}

void TMainFrm::MeasureStatsActExecute() { ShowMeasureText(FView.MeasureStatisticsText()); }

void TMainFrm::ShowMeasureReadout() {
    MeasureLabel->setVisible(FView.Measuring());
    FillMeasureChannelMenu();
    ShowMeasureText(FView.MeasureReadoutText());
}

// A bar too narrow for the whole read-out leaves out its least important parts; the tip holds all.
void TMainFrm::ShowMeasureText(const TReadoutText &text) { MeasureLabel->SetReadout(text); }

void TMainFrm::FillMeasureChannelMenu() {
    // Made once: an item may be the one whose signal is running when the channels change.
    if (MeasureChannelMenu->actions().isEmpty()) {
        auto *group = new QActionGroup(MeasureChannelMenu);
        for (int channel = -1; channel < TViewModel::kChannels; ++channel) {
            auto *a = new QAction(QStringLiteral("Все каналы"), MeasureChannelMenu);
            a->setObjectName(channel < 0 ? QStringLiteral("MeasureChannelAll")
                                         : QStringLiteral("MeasureChannel%1").arg(channel + 1));
            a->setData(channel);
            a->setCheckable(true);
            group->addAction(a);
            MeasureChannelMenu->addAction(a);
            connect(a, &QAction::triggered, this,
                    [this, channel] { RunCommand([&] { FView.SetMeasureChannel(channel); }); });
        }
    }
    const TViewModel &model = FView.Model();
    const int chosen = FView.MeasureChannel();
    for (QAction *a : MeasureChannelMenu->actions()) {
        const int channel = a->data().toInt();
        if (channel >= 0) {
            a->setText(QString::fromStdString(ChannelShortName(model.Axes[static_cast<std::size_t>(channel)].Title)));
            a->setVisible(model.FChannels.GetItem(channel).Visible);
        }
        a->setChecked(channel == chosen);
    }
}

void TMainFrm::SetTheme(const std::string &Value) {
    FTheme = Value;
    // Both charts, every level of detail included: a line keeps its channel's colour whichever
    // level draws it.
    FView.SetColors(ThemeFor(FTheme));
    DarkThemeActUpdate();
}

void TMainFrm::DarkThemeActExecute() { SetTheme(std::string(ToggledTheme(FTheme))); }

void TMainFrm::DarkThemeActUpdate() { DarkThemeAct->setChecked(IsDarkTheme(FTheme)); }

// --- Settings ------------------------------------------------------------

void TMainFrm::SettingsActExecute() {
    SaveToSettings();
    SettingsFrm->SetSettings(FSettings);
    SettingsFrm->SetChannelNames(JEXData && !JEXData->da.empty() ? JEXData->Channels : std::vector<std::string>{});
    if (SettingsFrm->Execute()) {
        SetSettings(SettingsFrm->Settings());
        LoadFromSettings();
    }
}

void TMainFrm::LoadSettings() {
    try {
        FSettings.LoadFromFile(SettingsFileName());
    } catch (const Exception &e) {
        // The file exists but cannot be read: every field already holds its
        // default, and the program starts with those. The window's log is not connected yet.
        qWarning("velinta: settings not read: %s", e.what());
    }
    FSettingsAtStart = FSettings;
    LoadFromSettings();
}

// Other windows and the user may have written the file since it was read: what they changed is
// kept unless this window changed the same value (see MergeSettings). Saving stays silent
// otherwise: a read-only folder loses the settings, nothing more.
void TMainFrm::SaveSettings() {
    SaveToSettings();
    try {
        FSettings = SaveMergedSettings(SettingsFileName(), FSettingsAtStart, FSettings);
        FSettingsAtStart = FSettings;
    } catch (const Exception &e) {
        // Not ours to replace with what this window holds: it may be the user's file in the wrong place.
        qWarning("velinta: settings not saved, the file is left as it is: %s", e.what());
    }
}

std::vector<std::string> TMainFrm::ExtraPorts() {
    try {
        FSettings.ExtraPorts = ReadExtraPorts(SettingsFileName());
    } catch (const Exception &) {
        // Unreadable for the moment: the list read last stands. The start and the exit say why.
    }
    return FSettings.ExtraPorts;
}

void TMainFrm::LoadFromSettings() {
    if (windowState() == Qt::WindowNoState) {
        std::vector<TScreenRect> screens;
        std::size_t primary = 0;
        const QList<QScreen *> all = QGuiApplication::screens();
        for (QScreen *screen : all) {
            if (screen == QGuiApplication::primaryScreen()) primary = screens.size();
            const QRect r = screen->availableGeometry();
            screens.push_back({r.left(), r.top(), r.width(), r.height()});
        }
        const QRect frame = frameGeometry();
        const TScreenRect at = PlaceMainWindow(
            {FSettings.MainFrmLeft, FSettings.MainFrmTop, frame.width(), frame.height()}, screens, primary);
        move(at.Left, at.Top);
    }
    FViziers->SetVisible(FSettings.Viziers);
    for (int i = 0; i < FViziers->GetCount(); ++i) {
        const TVizierSettings &v = FSettings.VizierSettings[static_cast<std::size_t>(i)];
        TVizier &vizier = FViziers->GetItem(i);
        vizier.SetColor(v.Color);
        vizier.SetValue(v.Value);
        vizier.SetVisible(v.Visible);
    }
    // A vizier of a hidden channel stays hidden from the start.
    FViziers->Update();
    FView.ViziersChanged();
    ViziersActUpdate();
    SetTheme(FSettings.Theme);
    // Switched on over a record loaded without coarser levels, they are built
    // now rather than drawing every sample until the next load.
    FView.SetDownsampling(FSettings.Downsampling);
}

void TMainFrm::SaveToSettings() {
    if (windowState() == Qt::WindowNoState) {
        FSettings.MainFrmLeft = x();
        FSettings.MainFrmTop = y();
    }
    FSettings.Viziers = FViziers->FVisible;
    for (int i = 0; i < FViziers->GetCount(); ++i) {
        const TVizier &vizier = FViziers->GetItem(i);
        TVizierSettings &v = FSettings.VizierSettings[static_cast<std::size_t>(i)];
        v.Color = vizier.FColor;
        v.Value = vizier.FValue;
        v.Visible = vizier.FVisible;
    }
    FSettings.Theme = FTheme;
}

void TMainFrm::SetSettings(const TSettings &Value) { FSettings.Assign(Value); }

// --- Keys ----------------------------------------------------------------

void TMainFrm::keyPressEvent(QKeyEvent *event) {
    if (FormKeyDown(event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TMainFrm::FormKeyDown(QKeyEvent *event) {
    const QString text = event->text();
    if (text.size() != 1) return false;
    const int key = LatinKeyOfLayoutChar(text[0].unicode());
    if (key == 0) return false;
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence wanted(QKeyCombination(mods, static_cast<Qt::Key>(key)));
    for (QAction *a : actions()) {
        if (!a->isEnabled() || !a->shortcuts().contains(wanted)) continue;
        a->trigger();
        return true;
    }
    return false;
}

}  // namespace velinta
