/*
 * Carries the CSV export choice between three forms: the settings' text, the dialog's controls and
 * TCsvOptions. The settings hold "iso", "seconds" or an empty text for the time column, and "view"
 * or an empty text for the range. Execute loads a choice into the controls with SetChoice, runs
 * the dialog modally, and reads the controls back with Choice only on "ОК". For an undated record
 * the ISO item is disabled, and an ISO choice is shown as seconds.
 */
#include "app/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace velinta {

namespace {

// The settings' words for the choices.
constexpr const char *kTimeIso = "iso";
// An empty or any other text in ExportTime reads as no time column.
constexpr const char *kTimeSeconds = "seconds";
// Any other ExportRange text reads as the whole record.
constexpr const char *kRangeView = "view";

// TimeBox's items, in the order of TCsvTime.
constexpr int kTimeNone = 0;
constexpr int kTimeIsoItem = 1;
constexpr int kTimeSecondsItem = 2;

}  // namespace

TExportChoice ExportChoiceOf(const TSettings &settings) {
    TExportChoice c;
    c.Header = settings.ExportHeader;
    // Any text other than the two known words gives TCsvTime::None.
    c.Time = settings.ExportTime == kTimeIso       ? TCsvTime::Iso
             : settings.ExportTime == kTimeSeconds ? TCsvTime::Seconds
                                                   : TCsvTime::None;
    c.ViewOnly = settings.ExportRange == kRangeView;
    return c;
}

void StoreExportChoice(const TExportChoice &choice, TSettings &settings) {
    settings.ExportHeader = choice.Header;
    // None is stored as an empty text, which ExportChoiceOf reads back as None.
    settings.ExportTime = choice.Time == TCsvTime::Iso       ? kTimeIso
                          : choice.Time == TCsvTime::Seconds ? kTimeSeconds
                                                             : "";
    settings.ExportRange = choice.ViewOnly ? kRangeView : "";
}

// Converts the view's record times, in days, to seconds from the first sample; for example,
// firstTime 100.0 and viewMin 100.25 give FromSeconds 21600.
TCsvOptions CsvOptionsOf(const TExportChoice &choice, double firstTime, double viewMin, double viewMax) {
    TCsvOptions o;
    o.Header = choice.Header;
    o.Time = choice.Time;
    // For the whole record, FromSeconds and ToSeconds keep TCsvOptions' defaults.
    if (choice.ViewOnly) {
        o.FromSeconds = (viewMin - firstTime) * kSecondsPerDay;
        o.ToSeconds = (viewMax - firstTime) * kSecondsPerDay;
    }
    return o;
}

TExportDlg::TExportDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExportDlg"));
    setWindowTitle(QStringLiteral("Параметры экспорта CSV"));

    auto *column = new QVBoxLayout(this);
    HeaderChk = new QCheckBox(QStringLiteral("&Первая строка — имена каналов"), this);
    HeaderChk->setObjectName(QStringLiteral("HeaderChk"));
    column->addWidget(HeaderChk);

    auto *form = new QFormLayout;
    TimeBox = new QComboBox(this);
    TimeBox->setObjectName(QStringLiteral("TimeBox"));
    TimeBox->addItem(QStringLiteral("Нет"));
    TimeBox->addItem(QStringLiteral("Дата и время (ISO 8601)"));
    TimeBox->addItem(QStringLiteral("Секунды от начала записи"));
    TimeBox->setAccessibleName(QStringLiteral("Столбец времени"));
    form->addRow(QStringLiteral("&Столбец времени:"), TimeBox);
    RangeBox = new QComboBox(this);
    RangeBox->setObjectName(QStringLiteral("RangeBox"));
    RangeBox->addItem(QStringLiteral("Вся запись"));
    RangeBox->addItem(QStringLiteral("Видимый участок"));
    RangeBox->setAccessibleName(QStringLiteral("Отсчёты"));
    form->addRow(QStringLiteral("&Отсчёты:"), RangeBox);
    column->addLayout(form);

    DatelessLabel =
        new QLabel(QStringLiteral("У записи нет даты начала: её время пишется в секундах от начала."), this);
    DatelessLabel->setObjectName(QStringLiteral("DatelessLabel"));
    DatelessLabel->setWordWrap(true);
    column->addWidget(DatelessLabel);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // The default button, so Enter accepts the dialog.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    column->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TExportDlg::SetChoice(const TExportChoice &choice, bool dated) {
    HeaderChk->setChecked(choice.Header);
    // A QComboBox's own model is a QStandardItemModel; if another model were set, the ISO item
    // would simply stay enabled.
    if (auto *items = qobject_cast<QStandardItemModel *>(TimeBox->model())) {
        items->item(kTimeIsoItem)->setEnabled(dated);
    }
    DatelessLabel->setVisible(!dated);
    TCsvTime time = choice.Time;
    // Only the controls change; the caller's choice keeps Iso unless "ОК" reads the seconds item
    // back.
    if (time == TCsvTime::Iso && !dated) time = TCsvTime::Seconds;
    TimeBox->setCurrentIndex(time == TCsvTime::Iso       ? kTimeIsoItem
                             : time == TCsvTime::Seconds ? kTimeSecondsItem
                                                         : kTimeNone);
    // Item 1 is "Видимый участок".
    RangeBox->setCurrentIndex(choice.ViewOnly ? 1 : 0);
}

TExportChoice TExportDlg::Choice() const {
    TExportChoice c;
    c.Header = HeaderChk->isChecked();
    c.Time = TimeBox->currentIndex() == kTimeIsoItem       ? TCsvTime::Iso
             : TimeBox->currentIndex() == kTimeSecondsItem ? TCsvTime::Seconds
                                                           : TCsvTime::None;
    c.ViewOnly = RangeBox->currentIndex() == 1;
    return c;
}

bool TExportDlg::Execute(TExportChoice &choice, bool dated) {
    SetChoice(choice, dated);
    // The dated note may have been shown or hidden, which changes the height the dialog needs.
    adjustSize();
    if (exec() != QDialog::Accepted) return false;
    // `choice` is left untouched when the dialog is cancelled.
    choice = Choice();
    return true;
}

}  // namespace velinta
