/*
 * Builds the KVR program dialog from fixed pixel geometry: group boxes of radio buttons for range,
 * period, channel count and start mode, date and time fields, and OK and Cancel buttons. The range
 * and period buttons are made from the kADCRanges and kADCPeriods tables in table order and kept
 * in vectors at the same indices, so IndexOf maps an enum value to its button. ReadProgram turns
 * the checked buttons and the fields back into a TKVRProgramChoice. OK and Cancel only call
 * whatever handlers the program flow has set.
 */
#include "app/program_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <iterator>

#include "app/date_time_typing.h"

namespace velinta {

namespace {

// The fixed client size handed to TOperationDialog; every position below is in pixels within it.
constexpr int kClientWidth = 489;
constexpr int kClientHeight = 480;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 22;
constexpr int kFieldWidth = 120;

QGroupBox *MakeGroup(QWidget *parent, const char *name, const QString &title, QRect at) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(at);
    return box;
}

// Buttons of one group box exclude each other, as their group names did.
QRadioButton *MakeRadio(QGroupBox *box, const char *name, const QString &text, QPoint at, bool checked = false) {
    auto *button = new QRadioButton(text, box);
    button->setObjectName(QString::fromLatin1(name));
    // adjustSize first gives the button the width of its text, since only its position is set
    // afterwards.
    button->adjustSize();
    button->move(at);
    button->setChecked(checked);
    return button;
}

// A field shows no text of its own: the accessible name says what it holds.
template <class TField>
TField *PlaceField(TField *field, const char *name, const QString &accessibleName, const QString &format, QPoint at) {
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(accessibleName);
    field->setDisplayFormat(format);
    // Every field gets one fixed width and the height its style asks for.
    field->setGeometry(at.x(), at.y(), kFieldWidth, field->sizeHint().height());
    return field;
}

// The buttons' object names, in the order of kADCRanges and kADCPeriods (the automatic range's
// button stands apart, above "Фиксированные").
constexpr const char *kRangeButtonNames[] = {"RadioButton5", "RadioButton17", "RadioButton19", "RadioButton18",
                                             "RadioButton20"};
constexpr const char *kPeriodButtonNames[] = {"RadioButton7",  "RadioButton8",  "RadioButton11", "RadioButton14",
                                              "RadioButton9",  "RadioButton12", "RadioButton15", "RadioButton10",
                                              "RadioButton13", "RadioButton16"};
// These check only the counts; each name list must also follow its table's order, since the
// buttons are stored and looked up by table index.
static_assert(std::size(kRangeButtonNames) == std::size(kADCRanges));
static_assert(std::size(kPeriodButtonNames) == std::size(kADCPeriods));

// An entry's position in kADCRanges by pointer subtraction, so ADCRangeEntry must return a
// reference to an element of that very array.
constexpr std::size_t IndexOf(TADCRange range) { return static_cast<std::size_t>(&ADCRangeEntry(range) - kADCRanges); }
constexpr std::size_t IndexOf(TADCPeriod period) {
    return static_cast<std::size_t>(&ADCPeriodEntry(period) - kADCPeriods);
}

// The voltages and the periods other than continuous fill rows left to right.
struct TGrid {
    int Columns;
    int Left[3];
    int Top;
};
constexpr int kGridRowStep = 20;
constexpr TGrid kVoltageGrid = {2, {11, 89, 0}, 29};
constexpr TGrid kPeriodGrid = {3, {11, 73, 145}, 49};

// Row-major placement: in kPeriodGrid, index 4 lands in column 4 % 3 = 1 at x 73 and in row 4 / 3
// = 1 at y 49 + 20 = 69. kVoltageGrid uses two columns, so its third Left is never read.
QPoint GridPlace(std::size_t index, const TGrid &grid) {
    const auto i = static_cast<int>(index);
    return {grid.Left[i % grid.Columns], grid.Top + i / grid.Columns * kGridRowStep};
}

QPushButton *MakeButton(QWidget *parent, const char *name, QPoint at) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at.x(), at.y(), kButtonWidth, kButtonHeight);
    // Without this, Enter in the dialog would click whichever of these buttons has focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TForm5::TForm5(QWidget *parent) : TOperationDialog(parent, {kClientWidth, kClientHeight}) {
    setObjectName(QStringLiteral("Form5"));

    GroupBox1 = MakeGroup(this, "GroupBox1", QStringLiteral("Пределы измерений"), {10, 12, 208, 174});
    // The automatic range sits in GroupBox1 beside "Фиксированные", so those two exclude each
    // other. The voltages sit in GroupBox5, whose buttons exclude only one another.
    const std::size_t autoRange = IndexOf(TADCRange::arAuto);
    AutoRangeButton = MakeRadio(GroupBox1, kRangeButtonNames[autoRange],
                                QString::fromUtf8(kADCRanges[autoRange].Caption), {11, 29}, true);
    FixedRangeButton = MakeRadio(GroupBox1, "RadioButton6", QStringLiteral("Фиксированные"), {11, 49});
    GroupBox5 = MakeGroup(GroupBox1, "GroupBox5", QStringLiteral("Напряжение"), {15, 67, 180, 94});
    // placed counts only the buttons put into the grid, so skipping the automatic entry leaves no
    // gap; that entry still enters RangeButtons at its own index.
    std::size_t placed = 0;
    for (std::size_t i = 0; i < std::size(kADCRanges); ++i) {
        const TADCRangeEntry &e = kADCRanges[i];
        RangeButtons.push_back(e.Range == TADCRange::arAuto
                                   ? AutoRangeButton
                                   : MakeRadio(GroupBox5, kRangeButtonNames[i], QString::fromUtf8(e.Caption),
                                               GridPlace(placed++, kVoltageGrid)));
    }

    GroupBox2 = MakeGroup(this, "GroupBox2", QStringLiteral("Период измерений"), {10, 194, 208, 119});
    placed = 0;
    for (std::size_t i = 0; i < std::size(kADCPeriods); ++i) {
        const TADCPeriodEntry &e = kADCPeriods[i];
        // The continuous period sits alone at the top of the group and starts checked; the others
        // fill the grid from the row below it.
        const bool continuous = e.Period == TADCPeriod::apContinuous;
        PeriodButtons.push_back(MakeRadio(GroupBox2, kPeriodButtonNames[i], QString::fromUtf8(e.Caption),
                                          continuous ? QPoint(11, 29) : GridPlace(placed++, kPeriodGrid), continuous));
    }

    GroupBox3 = MakeGroup(this, "GroupBox3", QStringLiteral("Каналы"), {10, 321, 208, 87});
    OneChannelButton = MakeRadio(GroupBox3, "RadioButton1", QStringLiteral("1 канал"), {11, 29}, true);
    TwoChannelsButton = MakeRadio(GroupBox3, "RadioButton2", QStringLiteral("2 канала"), {11, 49});

    GroupBox4 = MakeGroup(this, "GroupBox4", QStringLiteral("Время начала измерений"), {256, 8, 192, 400});
    ManualStartButton = MakeRadio(GroupBox4, "RadioButton3", QStringLiteral("Ручной запуск"), {11, 29}, true);
    StartByDateButton = MakeRadio(GroupBox4, "RadioButton4", QStringLiteral("Запуск по дате"), {11, 49});
    DateEdit1 = PlaceField(new QDateEdit(GroupBox4), "DateEdit1", QStringLiteral("Дата начала измерений"),
                           QStringLiteral("dd.MM.yyyy"), {8, 76});
    DateEdit1->setCalendarPopup(true);
    TimeEdit1 = PlaceField(new QTimeEdit(GroupBox4), "TimeEdit1", QStringLiteral("Время начала измерений"),
                           QStringLiteral("HH:mm:ss"), {8, 106});
    // A click picks a day, month or hour; typed digits overwrite it and move on.
    new TDateTimeTyping(DateEdit1);
    new TDateTimeTyping(TimeEdit1);

    // Read by nothing and not sent to the instrument.
    CheckBox1 = new QCheckBox(QStringLiteral("Аккумулятор"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->adjustSize();
    CheckBox1->move(21, 445);

    // OK and Cancel share a row at the bottom, 112 pixels apart.
    OKBtn = MakeButton(this, "OKBtn", {256, 450});
    CancelBtn = MakeButton(this, "CancelBtn", {368, 450});
    // Copies: a handler may replace the handlers.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        const std::function<void()> handler = OnOKClick;
        if (handler) handler();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        const std::function<void()> handler = OnCancelClick;
        if (handler) handler();
    });
}

void TForm5::SetStart(const QDateTime &Now) {
    DateEdit1->setDate(Now.date());
    TimeEdit1->setTime(Now.time());
}

// Valid because the constructor pushes exactly one button per table entry, in table order.
QRadioButton *TForm5::RangeButton(TADCRange range) const { return RangeButtons[IndexOf(range)]; }

QRadioButton *TForm5::PeriodButton(TADCPeriod period) const { return PeriodButtons[IndexOf(period)]; }

TKVRProgramChoice TForm5::ReadProgram() const {
    TKVRProgramChoice p;
    // A voltage left selected counts only while "Фиксированные" is chosen.
    p.Range = TADCRange::arAuto;
    // GroupBox5's buttons exclude one another, so at most one voltage matches; with none checked
    // the range stays automatic.
    if (FixedRangeButton->isChecked()) {
        for (const TADCRangeEntry &e : kADCRanges) {
            if (e.Range != TADCRange::arAuto && RangeButton(e.Range)->isChecked()) p.Range = e.Range;
        }
    }
    // Continuous stays the answer if no period button is checked.
    p.Period = TADCPeriod::apContinuous;
    for (const TADCPeriodEntry &e : kADCPeriods) {
        if (PeriodButton(e.Period)->isChecked()) p.Period = e.Period;
    }
    p.ChannelsCount = TwoChannelsButton->isChecked() ? 2 : 1;
    p.StartManual = ManualStartButton->isChecked();
    // Sent also for a manual start.
    const QDate d = DateEdit1->date();
    const QTime t = TimeEdit1->time();
    // The date and the time of day are encoded separately and added into one value; the time's
    // milliseconds are passed on too.
    p.StartDate = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    return p;
}

}  // namespace velinta
