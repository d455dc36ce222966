#pragma once

#include <QDateTimeEdit>
#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;

namespace velinta {

// Typing into a date or time field the way users expect of such fields. A click selects the
// section (day, month, year; hours, minutes, seconds) under the pointer. Digits overwrite the
// selected section and move on to the next one as soon as it is full or no further digit could
// make it valid ("4" is a whole day, "1" waits for a second digit); a separator after a short
// entry ("1.") ends it as well, and one right after a section filled itself is passed over, so that
// "15.03.2025" typed over the whole text (Ctrl+A) is that date. A day that the month typed so far
// does not have is kept until the month and year are typed: "31.03" over 13.04 gives 31.03.
//
// Attached to a field (and owned by it); the field's own keys (arrows, Tab, Backspace) work as before.
class TDateTimeTyping : public QObject {
    Q_OBJECT
public:
    explicit TDateTimeTyping(QDateTimeEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the field shows, one value per kind of section, while a run of typed digits lasts.
    struct TParts {
        int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    };

    // True when the key was a digit or a separator, typed into the field.
    bool TypeKey(const QKeyEvent &key);
    void TypeDigit(QChar digit);
    void TypeSeparator();
    // The digits typed into the current section so far go into it (a run of them may end early).
    void CommitDigits();
    // Ends a run of typing: what was typed stays, the next digit starts from what the field shows.
    void EndRun();
    // The next section, if there is one, becomes the current one.
    void Advance();
    // The parts into the field, the current section selected.
    void Show();
    int &Part(QDateTimeEdit::Section section);

    QDateTimeEdit *FField;
    QLineEdit *FEdit;
    bool FRun = false;  // a run of typing is going on: FParts and FSection hold
    TParts FParts;
    int FSection = 0;            // index of the section being typed into
    QString FDigits;             // typed into it so far
    bool FFilledItself = false;  // the last digit filled its section and moved on
};

}  // namespace velinta
