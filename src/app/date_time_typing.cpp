/*
 * Gives a QDateTimeEdit section-by-section typing by filtering its key, focus and mouse events. A
 * digit starts a run: TypeDigit copies the shown date and time into FParts and fills sections one
 * by one, and after every key Show writes FParts back and selects the current section. A separator
 * ends a short entry. Focus loss, a mouse press or any key the filter declines ends the run
 * through EndRun, which commits pending digits. Keys the filter does not take reach the field
 * unchanged.
 */
#include "app/date_time_typing.h"

#include <algorithm>

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTime>

namespace velinta {

namespace {

using TSection = QDateTimeEdit::Section;

bool Typable(TSection s) {
    switch (s) {
    case QDateTimeEdit::YearSection:
    case QDateTimeEdit::MonthSection:
    case QDateTimeEdit::DaySection:
    case QDateTimeEdit::HourSection:
    case QDateTimeEdit::MinuteSection:
    case QDateTimeEdit::SecondSection: return true;
    default: return false;
    }
}

// The digits a section shows: four for the year, two for the others.
int Width(TSection s) { return s == QDateTimeEdit::YearSection ? 4 : 2; }

int Least(TSection s) {
    switch (s) {
    case QDateTimeEdit::YearSection:
    case QDateTimeEdit::MonthSection:
    case QDateTimeEdit::DaySection: return 1;
    default: return 0;
    }
}

// The day tops out at 31 whatever the month; Show trims it to the month's length.
int Most(TSection s) {
    switch (s) {
    case QDateTimeEdit::YearSection: return 9999;
    case QDateTimeEdit::MonthSection: return 12;
    case QDateTimeEdit::DaySection: return 31;
    case QDateTimeEdit::HourSection: return 23;
    default: return 59;
    }
}

// A year typed with one or two digits is one of this century: "25." is 2025.
constexpr int kCentury = 2000;
// Years typed with up to this many digits get kCentury added; three digits do not, so "125" stays
// year 125.
constexpr int kShortYearDigits = 2;

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsSeparator(QChar c) { return c == u'.' || c == u':' || c == u',' || c == u'/' || c == u'-' || c == u' '; }

}  // namespace

// FEdit is the line edit found among the field's children; when it is null only key and focus
// events are watched and the Ctrl+A check is skipped.
TDateTimeTyping::TDateTimeTyping(QDateTimeEdit *field)
    : QObject(field), FField(field), FEdit(field->findChild<QLineEdit *>()) {
    FField->installEventFilter(this);
    if (FEdit != nullptr) FEdit->installEventFilter(this);
}

bool TDateTimeTyping::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys are watched on the field itself; a key TypeKey declines ends the run and then goes
        // on to the field.
        if (watched == FField) {
            if (TypeKey(static_cast<const QKeyEvent &>(*event))) return true;
            EndRun();
        }
        break;
    case QEvent::FocusOut:
        if (watched == FField) EndRun();
        break;
    case QEvent::MouseButtonPress:
        // A press may move the cursor to another section, so pending digits are committed first.
        if (watched == FEdit) EndRun();
        break;
    case QEvent::MouseButtonRelease:
        // The press put the cursor into a section; a click that selected nothing selects that section.
        if (watched == FEdit && static_cast<const QMouseEvent &>(*event).button() == Qt::LeftButton &&
            !FEdit->hasSelectedText() && Typable(FField->currentSection())) {
            FField->setSelectedSection(FField->currentSection());
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

bool TDateTimeTyping::TypeKey(const QKeyEvent &key) {
    // Any modifier beyond Shift or keypad hands the key to the field, so shortcuts such as Ctrl+A
    // keep working.
    if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
    if (key.text().size() != 1) return false;
    const QChar c = key.text().front();
    if (IsDigit(c)) {
        // Outside a run a digit is taken only in a digit section; inside a run the section is
        // already fixed by FSection.
        if (!FRun && !Typable(FField->currentSection())) return false;
        TypeDigit(c);
        return true;
    }
    // Outside a run the field moves on by itself.
    if (IsSeparator(c) && FRun) {
        TypeSeparator();
        return true;
    }
    return false;
}

void TDateTimeTyping::TypeDigit(QChar digit) {
    if (!FRun) {
        const QDateTime shown = FField->dateTime();
        FParts = {shown.date().year(), shown.date().month(),  shown.date().day(),
                  shown.time().hour(), shown.time().minute(), shown.time().second()};
        // A negative index is taken as the first section.
        FSection = std::max(0, FField->currentSectionIndex());
        // A selection over more than one section (Ctrl+A) is typed over from its first section.
        if (FEdit != nullptr && FEdit->selectedText().size() > Width(FField->sectionAt(FSection))) FSection = 0;
        FDigits.clear();
        FFilledItself = false;
        FRun = true;
    }
    const TSection s = FField->sectionAt(FSection);
    FDigits += digit;
    const int value = FDigits.toInt();
    // Full when the width is reached or any further digit would overflow: in the day "4" gives 40
    // > 31 and is full at once, while "3" gives 30 and waits. The year is full only with four
    // digits.
    const bool full = FDigits.size() >= Width(s) || (s != QDateTimeEdit::YearSection && value * 10 > Most(s));
    if (full) {
        CommitDigits();
        Advance();
        FFilledItself = true;
    } else {
        // Shown at once where it already is a value ("1" as day 01); the year waits for its digits.
        if (s != QDateTimeEdit::YearSection && value >= Least(s)) Part(s) = value;
        FFilledItself = false;
    }
    Show();
}

void TDateTimeTyping::TypeSeparator() {
    // Pending digits are committed and the run moves on; with none, it moves only if the last
    // digit did not already, so in "15." the dot moves nowhere after "5" filled the day.
    if (!FDigits.isEmpty()) {
        CommitDigits();
        Advance();
    } else if (!FFilledItself) {
        Advance();
    }
    FFilledItself = false;
    Show();
}

void TDateTimeTyping::CommitDigits() {
    if (FDigits.isEmpty()) return;
    const TSection s = FField->sectionAt(FSection);
    int value = FDigits.toInt();
    if (s == QDateTimeEdit::YearSection && FDigits.size() <= kShortYearDigits) value += kCentury;
    // Clamped so that "00" typed as a day or month becomes 1.
    Part(s) = std::clamp(value, Least(s), Most(s));
    FDigits.clear();
}

void TDateTimeTyping::EndRun() {
    if (!FRun) return;
    // Only pending digits need writing; committed sections have already reached the field through
    // Show.
    if (!FDigits.isEmpty()) {
        CommitDigits();
        Show();
    }
    FRun = false;
    FFilledItself = false;
}

void TDateTimeTyping::Advance() {
    // At the last section the run stays put, so further digits type over that section again.
    if (FSection + 1 < FField->sectionCount()) ++FSection;
}

void TDateTimeTyping::Show() {
    // The day is cut to the month's length only for display; FParts.Day keeps a typed 31, so a
    // month typed after it can still take it.
    const int day = std::min(FParts.Day, QDate(FParts.Year, FParts.Month, 1).daysInMonth());
    FField->setDateTime(
        QDateTime(QDate(FParts.Year, FParts.Month, day), QTime(FParts.Hour, FParts.Minute, FParts.Second)));
    // The current section and its selection are set after the date on every call, so the next key
    // types into FSection.
    FField->setCurrentSectionIndex(FSection);
    FField->setSelectedSection(FField->sectionAt(FSection));
}

// Every section other than year to minute maps to Second.
int &TDateTimeTyping::Part(TSection section) {
    switch (section) {
    case QDateTimeEdit::YearSection: return FParts.Year;
    case QDateTimeEdit::MonthSection: return FParts.Month;
    case QDateTimeEdit::DaySection: return FParts.Day;
    case QDateTimeEdit::HourSection: return FParts.Hour;
    case QDateTimeEdit::MinuteSection: return FParts.Minute;
    default: return FParts.Second;
    }
}

}  // namespace velinta
