#include "app/main_frm.h"

#include <exception>

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/app_version.h"
#include "app/channel_chart.h"
#include "app/file_filters.h"
#include "app/histogram_chart.h"
#include "app/layout_keys.h"
#include "app/overview_strip.h"
#include "core/data/jex_data.h"

namespace velinta {

namespace {

const QString kCaption = QStringLiteral("Велинта");
constexpr int kStatsHeight = 50;
constexpr int kStatsMargin = 8;
constexpr int kStripHeight = 18;
constexpr int kStatusHeight = 22;
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

// Full discovery of the serial ports.
constexpr int kPortDetectionFull = 2;

const QString kOpenFilter = QStringLiteral("Все файлы данных|*.kvr;*.uvk;*.jex|Все файлы|*.*");
const QString kExportFilter = QStringLiteral("CSV (разделитель - точка с запятой)|*.csv|Все файлы|*.*");

// What the empty record shows before anything is loaded.
void SetStartContent(TJEXData &record) {
    record.Channels = {"Ur [В]", "Us [В]", "I [А]"};
    record.Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
}

char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80) return static_cast<char>(point[0].unicode());
    return '.';
}

}  // namespace

TMainFrm::TMainFrm(std::unique_ptr<TUserDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent), FDialogs(dialogs ? std::move(dialogs) : std::make_unique<TQtUserDialogs>()) {
    setObjectName(QStringLiteral("MainFrm"));
    CreateControls();
    CreateActions();
    FormCreate();
}

TMainFrm::~TMainFrm() {
    // The charts look into the model and the record: they go first.
    delete centralWidget();
}

// --- Construction --------------------------------------------------------

void TMainFrm::CreateControls() {
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Layout2 = new QWidget(central);
    Layout2->setObjectName(QStringLiteral("Layout2"));
    Layout2->setFixedHeight(kStatsHeight);
    auto *grid = new QGridLayout(Layout2);
    grid->setObjectName(QStringLiteral("GridPanelLayout1"));
    grid->setContentsMargins(kStatsMargin, 0, kStatsMargin, 0);
    grid->setSpacing(0);
    for (int i = 0; i < kStatLabels; ++i) {
        auto *label = new QLabel(Layout2);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        Labels[static_cast<std::size_t>(i)] = label;
    }
    // Row 1: Label1..Label5 and Label11; row 2: Label6..Label10.
    for (int c = 0; c < 5; ++c) {
        grid->addWidget(Labels[static_cast<std::size_t>(c)], 0, c);
        grid->addWidget(Labels[static_cast<std::size_t>(c + 5)], 1, c);
    }
    grid->addWidget(Labels[10], 0, 5);
    for (int c = 0; c < 6; ++c) grid->setColumnStretch(c, 1);
    for (int r = 0; r < 2; ++r) grid->setRowStretch(r, 1);
    column->addWidget(Layout2);

    Layout1 = new QWidget(central);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    auto *chartArea = new QVBoxLayout(Layout1);
    chartArea->setContentsMargins(0, 0, 0, 0);
    chartArea->setSpacing(0);
    Panel1 = new QWidget(Layout1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kStripHeight);
    auto *strip = new QVBoxLayout(Panel1);
    strip->setContentsMargins(0, 0, 0, 0);
    PaintBox1 = new TOverviewStrip(FModel, Panel1);
    strip->addWidget(PaintBox1);
    chartArea->addWidget(Panel1);
    Chart1 = new TChannelChart(FModel, Layout1);
    chartArea->addWidget(Chart1, 1);
    Chart2 = new THistogramChart(FModel.FChannels, Layout1);
    chartArea->addWidget(Chart2, 1);
    column->addWidget(Layout1, 1);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFixedHeight(kStatusHeight);
    setStatusBar(StatusBar1);
}

void TMainFrm::CreateActions() {
    const auto make = [this](QAction *&action, const char *name, const QString &caption) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
    };
    make(OpenAct, "OpenAct", QStringLiteral("Открыть..."));
    make(SaveAct, "SaveAct", QStringLiteral("Сохранить"));
    make(ExportAct, "ExportAct", QStringLiteral("Экспорт..."));
    make(ExitAct, "ExitAct", QStringLiteral("Выход"));
    make(ViziersAct, "ViziersAct", QStringLiteral("Визиры"));
    make(ChannelsAct, "ChannelsAct", QStringLiteral("Все каналы"));
    make(Channel1Act, "Channel1Act", QStringLiteral("Канал 1"));
    make(Channel2Act, "Channel2Act", QStringLiteral("Канал 2"));
    make(Channel3Act, "Channel3Act", QStringLiteral("Канал 3"));
    make(HistogramAct, "HistogramAct", QStringLiteral("Гистограмма"));
    make(ZoomFitAct, "ZoomFitAct", QStringLiteral("Вся запись"));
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
    make(KVR2Act, "KVR2Act", QStringLiteral("КВР: Задать программу..."));
    make(UVKDownloadAct, "UVKDownloadAct", QStringLiteral("УВК: Получить данные"));
    ViziersAct->setCheckable(true);
    DarkThemeAct->setCheckable(true);

    const auto connectTo = [this](QAction *action, void (TMainFrm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    connectTo(OpenAct, &TMainFrm::OpenActExecute);
    connectTo(SaveAct, &TMainFrm::SaveActExecute);
    connectTo(ExportAct, &TMainFrm::ExportActExecute);
    connectTo(ExitAct, &TMainFrm::ExitActExecute);
    connectTo(ChannelsAct, &TMainFrm::ChannelsActExecute);
    connectTo(Channel1Act, &TMainFrm::Channel1ActExecute);
    connectTo(Channel2Act, &TMainFrm::Channel2ActExecute);
    connectTo(Channel3Act, &TMainFrm::Channel3ActExecute);
    connectTo(HistogramAct, &TMainFrm::HistogramActExecute);
    connectTo(AboutAct, &TMainFrm::AboutActExecute);

    MenuFile = menuBar()->addMenu(QStringLiteral("Файл"));
    MenuView = menuBar()->addMenu(QStringLiteral("Вид"));
    MenuItem24 = menuBar()->addMenu(QStringLiteral("Прибор"));
    MenuSettings = menuBar()->addMenu(QStringLiteral("Настройки"));
    MenuHelp = menuBar()->addMenu(QStringLiteral("Справка"));
    MenuItem24->setObjectName(QStringLiteral("MenuItem24"));
    connect(MenuFile, &QMenu::aboutToShow, this, [this] { SaveActUpdate(); });

    // An action shows in its menu once its command works; until then it stays
    // out of the menus and disabled, so neither a click nor a key reaches it.
    struct TMenuEntry {
        QMenu *Menu;
        QAction *Action;
        bool Ready;
    };
    const TMenuEntry entries[] = {
        {MenuFile, OpenAct, true},        {MenuFile, SaveAct, true},        {MenuFile, ExportAct, true},
        {MenuFile, ExitAct, true},        {MenuView, ViziersAct, false},    {MenuView, ChannelsAct, true},
        {MenuView, Channel1Act, true},    {MenuView, Channel2Act, true},    {MenuView, Channel3Act, true},
        {MenuView, HistogramAct, true},   {MenuView, ZoomFitAct, false},    {MenuView, Zoom101Act, false},
        {MenuView, Pan1Act, false},       {MenuView, Pan100Act, false},     {MenuView, PanLeftAct, false},
        {MenuView, PanRightAct, false},   {MenuView, ZoomInAct, false},     {MenuView, ZoomOutAct, false},
        {MenuView, DarkThemeAct, false},  {MenuSettings, SettingsAct, false}, {MenuHelp, AboutAct, true},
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
    // The port items of "Прибор" carry these; the port scan attaches them.
    for (QAction *a : {KVRDownloadAct, KVR2Act, UVKDownloadAct}) a->setEnabled(false);
}

void TMainFrm::FormCreate() {
    OptionPDM = kPortDetectionFull;

    AboutDlg.Caption = kCaption;
    setWindowTitle(kCaption + QStringLiteral(" V") + GetApplicationVersionString());

    OpenDialog1.Filter = QtFileFilter(kOpenFilter);
    SaveDialog2.Filter = QtFileFilter(kExportFilter);
    SaveDialog2.DefaultExt = QStringLiteral("csv");

    ViziersAct->setShortcut(QKeySequence(Qt::Key_Q));
    ChannelsAct->setShortcut(QKeySequence(Qt::Key_1));
    Channel1Act->setShortcut(QKeySequence(Qt::Key_2));
    Channel2Act->setShortcut(QKeySequence(Qt::Key_3));
    Channel3Act->setShortcut(QKeySequence(Qt::Key_4));
    HistogramAct->setShortcut(QKeySequence(Qt::Key_5));
    ZoomFitAct->setShortcut(QKeySequence(Qt::Key_Delete));
    Zoom101Act->setShortcut(QKeySequence(Qt::Key_Insert));
    Pan1Act->setShortcut(QKeySequence(Qt::Key_Home));
    Pan100Act->setShortcut(QKeySequence(Qt::Key_End));
    PanLeftAct->setShortcut(QKeySequence(Qt::Key_Left));
    PanRightAct->setShortcut(QKeySequence(Qt::Key_Right));
    ZoomInAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    ZoomOutAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));

    Chart2->hide();

    JEXData = std::make_unique<TJEXData>();
    SetStartContent(*JEXData);
    FModel.SetRecord(JEXData.get());

    AddCursorTool();
    DemoData();
    LoadSettings();
    UpdateData();
    UCPAll();

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + kStatusHeight);
}

void TMainFrm::DemoData() {
    FModel.SetUpAxes();
    AddVis();
    LightTheme();
}

// --- Seams ---------------------------------------------------------------
// Each of these is a step of start, close or refresh that a later part of
// the program provides; until it does, the step has nothing to do.

void TMainFrm::LoadSettings() {}
void TMainFrm::SaveSettings() {}
void TMainFrm::AddCursorTool() {}
void TMainFrm::AddVis() {}
void TMainFrm::UpdateViziers() {}
void TMainFrm::UCPAll() {}

// The charts start in the light colours; the theme step will switch them.
void TMainFrm::LightTheme() {}

// Only the full-resolution level exists until the level-of-detail builder
// adds the coarser ones here.
void TMainFrm::MakeDownSample() {}

// --- Closing -------------------------------------------------------------

void TMainFrm::closeEvent(QCloseEvent *event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TMainFrm::FormCloseQuery() { return DoSave(); }

void TMainFrm::FormClose() { SaveSettings(); }

// --- File commands -------------------------------------------------------

template <class F>
void TMainFrm::RunCommand(F &&command) {
    try {
        command();
    } catch (const std::exception &e) {
        FDialogs->ShowError(this, QString::fromUtf8(e.what()));
    }
}

bool TMainFrm::DoSave() {
    if (!JEXData->Modified) return true;
    switch (FDialogs->AskSaveChanges(this)) {
        case TSaveAnswer::Cancel:
            return false;
        case TSaveAnswer::No:
            return true;
        case TSaveAnswer::Yes:
            break;
    }
    // Offer the record's own format, as "Сохранить" does: a dialog without it
    // would let the download be saved under a name no reader recognises.
    SaveDialog1.Filter = QtFileFilter(QString::fromStdString(JEXData->Filter));
    SaveDialog1.DefaultExt = QString::fromStdString(JEXData->DefaultExt);
    const std::optional<QString> name = FDialogs->ExecuteSave(this, SaveDialog1);
    if (!name) return false;
    try {
        JEXData->SaveToFile(QFile::encodeName(*name).toStdString());
    } catch (const std::exception &e) {
        // Not saved: whatever waited for the answer must not go on.
        FDialogs->ShowError(this, QString::fromUtf8(e.what()));
        return false;
    }
    SaveActUpdate();
    return true;
}

void TMainFrm::OpenActExecute() {
    if (!DoSave()) return;
    const std::optional<QString> name = FDialogs->ExecuteOpen(this, OpenDialog1);
    if (name) OpenFile(*name);
}

bool TMainFrm::OpenFile(const QString &fileName) {
    // The chart draws straight from the record, so a load that fails half-way
    // must not touch the record on show.
    auto next = std::make_unique<TJEXData>();
    try {
        next->LoadFromFile(QFile::encodeName(fileName).toStdString());
    } catch (const std::exception &e) {
        FDialogs->ShowError(this, QString::fromUtf8(e.what()));
        return false;
    }
    TakeOverRecord(std::move(next));
    return true;
}

void TMainFrm::TakeOverRecord(std::unique_ptr<TJEXData> record) {
    JEXData.swap(record);
    FModel.SetRecord(JEXData.get());
    UpdateData();
    // `record` now holds the previous content, which nothing points into any more.
}

void TMainFrm::SaveActExecute() {
    SaveDialog1.Filter = QtFileFilter(QString::fromStdString(JEXData->Filter));
    SaveDialog1.DefaultExt = QString::fromStdString(JEXData->DefaultExt);
    const std::optional<QString> name = FDialogs->ExecuteSave(this, SaveDialog1);
    if (!name) return;
    JEXData->SaveToFile(QFile::encodeName(*name).toStdString());
    SaveActUpdate();
}

void TMainFrm::SaveActUpdate() { SaveAct->setEnabled(JEXData->Meta.Size() > 0); }

void TMainFrm::ExportActExecute() {
    const std::optional<QString> name = FDialogs->ExecuteSave(this, SaveDialog2);
    if (!name) return;
    JEXData->ExportToFile(QFile::encodeName(*name).toStdString(), DecimalSeparator());
}

void TMainFrm::ExitActExecute() { close(); }

void TMainFrm::AboutActExecute() { AboutDlg.Execute(this); }

void TMainFrm::Log(QObject *, const QString &) {}

// --- Viewer --------------------------------------------------------------

void TMainFrm::UpdateData() {
    FModel.RefillSeries();
    MakeDownSample();
    FModel.DeactivateSeries();
    FModel.ResetScales();
    UpdateVS();
    ZoomFitActExecute();
    ChannelsActExecute();
    DrawStats(true);
    SaveActUpdate();
}

void TMainFrm::SetView(TSes s, TViMo m) {
    if (!FModel.SetView(s, m)) return;
    PrChs();
    Chart1->setVisible(m == TViMo::vmLine);
    Chart2->setVisible(m == TViMo::vmHist);
    DrawStats(false);
}

void TMainFrm::PrChs() {
    FModel.PrChs();
    UpdateViziers();
    Chart1->update();
    Chart2->update();
}

void TMainFrm::UpdateVS() {
    FModel.UpdateVS();
    Chart1->update();
}

void TMainFrm::ChannelsActExecute() { SetView({TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine); }
void TMainFrm::Channel1ActExecute() { SetView({TSe::s1}, FModel.ViewMode); }
void TMainFrm::Channel2ActExecute() { SetView({TSe::s2}, FModel.ViewMode); }
void TMainFrm::Channel3ActExecute() { SetView({TSe::s3}, FModel.ViewMode); }

void TMainFrm::HistogramActExecute() {
    SetView(FModel.ViewS, FModel.ViewMode == TViMo::vmLine ? TViMo::vmHist : TViMo::vmLine);
}

// No zoom exists yet, so the whole record is the data range of the series.
void TMainFrm::ZoomFitActExecute() {
    FModel.UndoZoom();
    Chart1->update();
    PaintBox1->update();
}

// The statistics pass and its labels and bars plug in here; the strip and
// the level of detail follow every refresh already.
void TMainFrm::DrawStats(bool) {
    PaintBox1->update();
    DoDoSa();
}

void TMainFrm::DoDoSa() {
    FModel.DoDoLOD();
    Chart1->update();
}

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
