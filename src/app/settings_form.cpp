/*
 * Builds and runs the settings dialog over its own TSettings copy. FormCreate lays out a general
 * tab with the simplified-drawing check box, a viziers tab with one TVizierSettingsFrm per vizier,
 * and a button strip whose buttons trigger the OK and Cancel actions. Execute copies FSettings
 * into the controls, runs the dialog modally, and copies the controls back however it closed.
 * OKActExecute accepts only when every vizier row reads its level.
 */
#include "app/settings_form.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/user_dialogs.h"
#include "app/vizier_settings_form.h"

namespace velinta {

namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;
constexpr int kButtonStripHeight = 50;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 26;

}  // namespace

TSettingsFrm::TSettingsFrm(QWidget *parent, TUserDialogs *dialogs)
    : QDialog(parent),
      FOwnDialogs(dialogs != nullptr ? nullptr : std::make_unique<TQtUserDialogs>()),
      FDialogs(dialogs != nullptr ? dialogs : FOwnDialogs.get()) {
    setObjectName(QStringLiteral("SettingsFrm"));
    setWindowTitle(QStringLiteral("Параметры"));
    // Fixed single border with only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // 640 × 480, of which the tabs take the top 430 and the buttons the 50-pixel strip below.
    setFixedSize(kClientWidth, kClientHeight);
    FormCreate();
}

TSettingsFrm::~TSettingsFrm() = default;

QString VizierValueError(int vizier, const QString &typed) {
    return QStringLiteral("Визир %1: не число «%2»").arg(QString::number(vizier), typed);
}

void TSettingsFrm::FormCreate() {
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("TabControl1"));
    Tabs->setGeometry(0, 0, kClientWidth, kClientHeight - kButtonStripHeight);

    GeneralTab = new QWidget;
    GeneralTab->setObjectName(QStringLiteral("TabItem2"));
    Tabs->addTab(GeneralTab, QStringLiteral("Общие"));
    DownsamplingChk = new QCheckBox(QStringLiteral("Упрощенная отрисовка"), GeneralTab);
    DownsamplingChk->setObjectName(QStringLiteral("DownsamplingChk"));
    DownsamplingChk->move(10, 12);

    ViziersTab = new QWidget;
    ViziersTab->setObjectName(QStringLiteral("TabItem1"));
    Tabs->addTab(ViziersTab, QStringLiteral("Визиры"));
    for (int i = 0; i < TSettings::kVizierCount; ++i) {
        auto *frame = new TVizierSettingsFrm(ViziersTab);
        frame->setObjectName(QStringLiteral("VizierSettings%1").arg(i + 1));
        // Rows are stacked at their own height: row i starts at i × height.
        frame->move(0, i * frame->height());
        Frames[static_cast<std::size_t>(i)] = frame;
    }
    // With no names yet, every row shows "Канал N" until the record's names are set.
    SetChannelNames({});
    Tabs->setCurrentWidget(GeneralTab);

    const int stripTop = kClientHeight - kButtonStripHeight;
    OKAct = new QAction(QStringLiteral("ОК"), this);
    OKAct->setObjectName(QStringLiteral("OKAct"));
    connect(OKAct, &QAction::triggered, this, &TSettingsFrm::OKActExecute);
    CancelAct = new QAction(QStringLiteral("Отмена"), this);
    CancelAct->setObjectName(QStringLiteral("CancelAct"));
    connect(CancelAct, &QAction::triggered, this, &TSettingsFrm::CancelActExecute);

    OKBtn = new QPushButton(OKAct->text(), this);
    OKBtn->setObjectName(QStringLiteral("Button1"));
    // The buttons sit 16 pixels into the strip, at x 352 and 480. Each click triggers its action,
    // so a button and its action take the same path.
    OKBtn->setGeometry(352, stripTop + 16, kButtonWidth, kButtonHeight);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, OKAct, &QAction::trigger);
    CancelBtn = new QPushButton(CancelAct->text(), this);
    CancelBtn->setObjectName(QStringLiteral("Button2"));
    CancelBtn->setGeometry(480, stripTop + 16, kButtonWidth, kButtonHeight);
    connect(CancelBtn, &QPushButton::clicked, CancelAct, &QAction::trigger);
}

void TSettingsFrm::SetSettings(const TSettings &Value) { FSettings.Assign(Value); }

bool TSettingsFrm::Execute() {
    LoadFromSettings();
    const int result = exec();
    // Runs whatever the result, so Settings() holds the controls' state even after "Отмена". The
    // caller decides whether to take it.
    SaveToSettings();
    return result == QDialog::Accepted;
}

void TSettingsFrm::LoadFromSettings() {
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        const TVizierSettings &v = FSettings.VizierSettings[i];
        Frames[i]->SetVizierColor(v.Color);
        Frames[i]->SetVizierValue(v.Value);
        Frames[i]->SetVizierVisible(v.Visible);
    }
    DownsamplingChk->setChecked(FSettings.Downsampling);
}

void TSettingsFrm::SaveToSettings() {
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        TVizierSettings &v = FSettings.VizierSettings[i];
        v.Color = Frames[i]->GetVizierColor();
        v.Value = Frames[i]->GetVizierValue();
        v.Visible = Frames[i]->GetVizierVisible();
    }
    FSettings.Downsampling = DownsamplingChk->isChecked();
}

void TSettingsFrm::SetChannelNames(const std::vector<std::string> &names) {
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        // Two viziers per channel: 1 and 2 on channel 1, 3 and 4 on channel 2, 5 and 6 on channel 3.
        const std::size_t channel = i / 2;
        // Example: i = 4 gives channel index 2, so the row is titled "Визир 5" with names[2], or
        // "Канал 3" when that name is missing or empty.
        const QString name = channel < names.size() && !names[channel].empty()
                                 ? QString::fromStdString(names[channel])
                                 : QStringLiteral("Канал %1").arg(channel + 1);
        Frames[i]->SetTitles(QStringLiteral("Визир %1").arg(i + 1), name);
    }
}

// Nothing is taken while a level is not a number: the user corrects it, or cancels.
void TSettingsFrm::OKActExecute() {
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        TVizierSettingsFrm &row = *Frames[i];
        // Stops at the first row whose level does not read. It shows the viziers tab, names the
        // vizier (numbered from 1) with the typed text, and selects the field, leaving the dialog
        // open.
        if (row.ReadVizierValue()) continue;
        Tabs->setCurrentWidget(ViziersTab);
        FDialogs->ShowError(this, VizierValueError(static_cast<int>(i) + 1, row.ValueEdit->text()));
        row.ValueEdit->setFocus();
        row.ValueEdit->selectAll();
        return;
    }
    accept();
}

void TSettingsFrm::CancelActExecute() { reject(); }

}  // namespace velinta
