#include "app/program_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "app/date_time_typing.h"

namespace velinta {

namespace {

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
    field->setGeometry(at.x(), at.y(), kFieldWidth, field->sizeHint().height());
    return field;
}

QPushButton *MakeButton(QWidget *parent, const char *name, QPoint at) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at.x(), at.y(), kButtonWidth, kButtonHeight);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TForm5::TForm5(QWidget *parent) : TOperationDialog(parent, {kClientWidth, kClientHeight}) {
    setObjectName(QStringLiteral("Form5"));

    GroupBox1 = MakeGroup(this, "GroupBox1", QStringLiteral("Пределы измерений"), {10, 12, 208, 174});
    RadioButton5 = MakeRadio(GroupBox1, "RadioButton5", QStringLiteral("Автоматические"), {11, 29}, true);
    RadioButton6 = MakeRadio(GroupBox1, "RadioButton6", QStringLiteral("Фиксированные"), {11, 49});
    GroupBox5 = MakeGroup(GroupBox1, "GroupBox5", QStringLiteral("Напряжение"), {15, 67, 180, 94});
    RadioButton17 = MakeRadio(GroupBox5, "RadioButton17", QStringLiteral("100 В"), {11, 29});
    RadioButton19 = MakeRadio(GroupBox5, "RadioButton19", QStringLiteral("10 В"), {89, 29});
    RadioButton18 = MakeRadio(GroupBox5, "RadioButton18", QStringLiteral("1 В"), {11, 49});
    RadioButton20 = MakeRadio(GroupBox5, "RadioButton20", QStringLiteral("0.1 В"), {89, 49});

    GroupBox2 = MakeGroup(this, "GroupBox2", QStringLiteral("Период измерений"), {10, 194, 208, 119});
    RadioButton7 = MakeRadio(GroupBox2, "RadioButton7", QStringLiteral("Непрерывные измерения"), {11, 29}, true);
    RadioButton8 = MakeRadio(GroupBox2, "RadioButton8", QStringLiteral("0.5 с"), {11, 49});
    RadioButton11 = MakeRadio(GroupBox2, "RadioButton11", QStringLiteral("1 с"), {73, 49});
    RadioButton14 = MakeRadio(GroupBox2, "RadioButton14", QStringLiteral("2 с"), {145, 49});
    RadioButton9 = MakeRadio(GroupBox2, "RadioButton9", QStringLiteral("5 с"), {11, 69});
    RadioButton12 = MakeRadio(GroupBox2, "RadioButton12", QStringLiteral("10 с"), {73, 69});
    RadioButton15 = MakeRadio(GroupBox2, "RadioButton15", QStringLiteral("20 с"), {145, 69});
    RadioButton10 = MakeRadio(GroupBox2, "RadioButton10", QStringLiteral("30 с"), {11, 89});
    RadioButton13 = MakeRadio(GroupBox2, "RadioButton13", QStringLiteral("60 с"), {73, 89});
    RadioButton16 = MakeRadio(GroupBox2, "RadioButton16", QStringLiteral("120 с"), {145, 89});

    GroupBox3 = MakeGroup(this, "GroupBox3", QStringLiteral("Каналы"), {10, 321, 208, 87});
    RadioButton1 = MakeRadio(GroupBox3, "RadioButton1", QStringLiteral("1 канал"), {11, 29}, true);
    RadioButton2 = MakeRadio(GroupBox3, "RadioButton2", QStringLiteral("2 канала"), {11, 49});

    GroupBox4 = MakeGroup(this, "GroupBox4", QStringLiteral("Время начала измерений"), {256, 8, 192, 400});
    RadioButton3 = MakeRadio(GroupBox4, "RadioButton3", QStringLiteral("Ручной запуск"), {11, 29}, true);
    RadioButton4 = MakeRadio(GroupBox4, "RadioButton4", QStringLiteral("Запуск по дате"), {11, 49});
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

TKVRProgram TForm5::ReadProgram() const {
    TKVRProgram p;
    p.Range = TADCRange::arAuto;
    if (RadioButton6->isChecked()) {
        const std::pair<const QRadioButton *, TADCRange> ranges[] = {{RadioButton17, TADCRange::ar100V},
                                                                     {RadioButton19, TADCRange::ar10V},
                                                                     {RadioButton18, TADCRange::ar1V},
                                                                     {RadioButton20, TADCRange::ar01V}};
        for (const auto &[button, range] : ranges) {
            if (button->isChecked()) p.Range = range;
        }
    }
    const std::pair<const QRadioButton *, TADCPeriod> periods[] = {
        {RadioButton8, TADCPeriod::ap05s},  {RadioButton11, TADCPeriod::ap1s},  {RadioButton14, TADCPeriod::ap2s},
        {RadioButton9, TADCPeriod::ap5s},   {RadioButton12, TADCPeriod::ap10s}, {RadioButton15, TADCPeriod::ap20s},
        {RadioButton10, TADCPeriod::ap30s}, {RadioButton13, TADCPeriod::ap60s}, {RadioButton16, TADCPeriod::ap120s}};
    p.Period = TADCPeriod::apContinuous;
    for (const auto &[button, period] : periods) {
        if (button->isChecked()) p.Period = period;
    }
    p.ChannelsCount = RadioButton2->isChecked() ? 2 : 1;
    p.StartManual = RadioButton3->isChecked();
    // Sent also for a manual start.
    const QDate d = DateEdit1->date();
    const QTime t = TimeEdit1->time();
    p.StartDate = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    return p;
}

}  // namespace velinta
