// The program dialog's date and time fields take typed digits as users expect: a click selects the
// section under the pointer, digits overwrite it and move on, and a whole date typed over the whole
// text replaces it. Mouse and keys go to the real dialog, the keys to whichever widget has the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include "app/program_dialog.h"
#include "app_test_support.h"
#include "core/common/date_time.h"

namespace velinta {
namespace {

// One thing the user does to a field: a click on character `at` of its text, Ctrl+A, or keys.
struct TAct {
    enum { Click, SelectAll, Keys } Kind;
    int At = 0;
    const char *Text = "";
};
TAct ClickAt(int at) { return {TAct::Click, at, ""}; }
TAct SelectAll() { return {TAct::SelectAll, 0, ""}; }
TAct Type(const char *text) { return {TAct::Keys, 0, text}; }
TAct Key(const char *name) { return {TAct::Keys, -1, name}; }  // a named key: "Tab", "Up"

class ProgramDialogFields : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetStart(QDateTime(QDate(2025, 3, 13), QTime(10, 20, 30)));
        ASSERT_TRUE(test::ShowActive(form));
    }
    static QLineEdit *TextOf(QDateTimeEdit *field) { return field->findChild<QLineEdit *>(); }
    // A point over the text where a click puts the cursor at position `at`.
    static QPoint Where(QLineEdit *text, int at) {
        const int y = text->height() / 2;
        for (int x = 0; x < text->width(); ++x) {
            if (text->cursorPositionAt(QPoint(x, y)) == at) return {x, y};
        }
        ADD_FAILURE() << "no point of the field puts the cursor at " << at;
        return {0, y};
    }
    void Do(QDateTimeEdit *field, const TAct &act) {
        QLineEdit *text = TextOf(field);
        switch (act.Kind) {
        case TAct::Click: QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, Where(text, act.At)); break;
        case TAct::SelectAll: QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); break;
        case TAct::Keys:
            ASSERT_EQ(QApplication::focusWidget(), field) << "the keys would reach another widget";
            if (act.At < 0) {
                QTest::keyClick(field, std::string(act.Text) == "Tab" ? Qt::Key_Tab : Qt::Key_Up);
            } else {
                QTest::keyClicks(field, QString::fromLatin1(act.Text));
            }
            break;
        }
        QApplication::processEvents();
    }

    TForm5 form;
};

TEST_F(ProgramDialogFields, ClicksAndTypedDigitsSetTheDateAndTheTime) {
    struct Case {
        const char *name;
        bool date;  // the date field, else the time field
        QDateTime start;
        std::vector<TAct> acts;
        const char *shown;     // the field's text afterwards
        const char *selected;  // the section selected for the next digits
    };
    const QDateTime kStart(QDate(2025, 3, 13), QTime(10, 20, 30));
    const Case cases[] = {
        // The walk-through: a click into the day and two digits.
        {"DayClickedAndTyped", true, kStart, {ClickAt(1), Type("15")}, "15.03.2025", "03"},
        {"ClickSelectsTheDay", true, kStart, {ClickAt(1)}, "13.03.2025", "13"},
        {"ClickSelectsTheYear", true, kStart, {ClickAt(8)}, "13.03.2025", "2025"},
        // A 7 can start no two-digit month: it is the month, and the year comes next.
        {"OneDigitMonth", true, kStart, {ClickAt(4), Type("7")}, "13.07.2025", "2025"},
        // A 1 can: the month waits for its second digit.
        {"MonthWaitsForItsSecondDigit", true, kStart, {ClickAt(4), Type("1")}, "13.01.2025", "01"},
        {"MonthOfTwoDigits", true, kStart, {ClickAt(4), Type("12")}, "13.12.2025", "2025"},
        // The walk-through: Ctrl+A and a whole date.
        {"WholeDateOverCtrlA", true, kStart, {ClickAt(1), SelectAll(), Type("15.03.2025")}, "15.03.2025", "2025"},
        {"WholeDateWithoutSeparators", true, kStart, {ClickAt(1), SelectAll(), Type("15032025")}, "15.03.2025", "2025"},
        // 31 is no day of April, which the field shows while the day is typed; March has it.
        {"DayTheMonthShownHasNot",
         true,
         QDateTime(QDate(2025, 4, 13), QTime()),
         {ClickAt(1), SelectAll(), Type("31.03.2025")},
         "31.03.2025",
         "2025"},
        // Short entries end at their separators; a two-digit year is of this century.
        {"ShortEntries",
         true,
         QDateTime(QDate(2024, 4, 13), QTime()),
         {ClickAt(1), SelectAll(), Type("1.3.25"), Key("Tab")},
         "01.03.2025",
         ""},
        // The field's own keys still work: Up steps the selected section.
        {"UpStepsTheClickedSection", true, kStart, {ClickAt(4), Key("Up")}, "13.04.2025", ""},
        {"MinutesClickedAndTyped", false, kStart, {ClickAt(4), Type("45")}, "10:45:30", "30"},
        {"OneDigitHour", false, kStart, {ClickAt(1), Type("7")}, "07:20:30", "20"},
        {"HourThenMinutes", false, kStart, {ClickAt(1), Type("0759")}, "07:59:30", "30"},
        {"WholeTimeOverCtrlA", false, kStart, {ClickAt(1), SelectAll(), Type("08:30:00")}, "08:30:00", "00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.SetStart(c.start);
        // Another widget has the focus first, as when the dialog opens.
        form.ManualStartButton->setFocus();
        QApplication::processEvents();
        QDateTimeEdit *field = c.date ? static_cast<QDateTimeEdit *>(form.DateEdit1) : form.TimeEdit1;
        for (const TAct &act : c.acts) Do(field, act);
        EXPECT_EQ(TextOf(field)->text().toStdString(), c.shown);
        if (*c.selected != '\0') {
            EXPECT_EQ(TextOf(field)->selectedText().toStdString(), c.selected);
        }
    }
}

// What is typed is what the program would send: the walk-through's 15.03.2025 at 08:30:00.
TEST_F(ProgramDialogFields, TheTypedStartIsTheProgramsStart) {
    Do(form.DateEdit1, ClickAt(1));
    Do(form.DateEdit1, SelectAll());
    Do(form.DateEdit1, Type("15.03.2025"));
    Do(form.TimeEdit1, ClickAt(1));
    Do(form.TimeEdit1, SelectAll());
    Do(form.TimeEdit1, Type("08:30:00"));
    EXPECT_EQ(form.ReadProgram().StartDate, EncodeDate(2025, 3, 15) + EncodeTime(8, 30, 0, 0));
}

}  // namespace
}  // namespace velinta
