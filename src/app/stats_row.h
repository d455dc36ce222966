#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QLabel>
#include <QString>
#include <QWidget>

#include "core/viewer/readout_text.h"

namespace velinta {

// A label of the statistics row. text() keeps the whole text (readers and screen readers get it
// all); the label draws as much of it as its width holds, cut with "…" rather than clipped. A
// read-out made of parts is shortened by whole parts instead, so that no number is cut; its
// tooltip holds all of it.
class TStatLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Shows a read-out; setText() or SetPlainText() afterwards end it.
    void SetReadout(const TReadoutText &readout);
    // A plain text, no tooltip.
    void SetPlainText(const QString &text);
    // What the label draws at its present width.
    QString ShownText() const;
    // A plain text cut short at the present width gets the whole text as its tooltip; a read-out
    // keeps its own.
    void UpdateTip();
    // Pixels the text needs in `font`: all of it, or (least) as short as a read-out may get
    // without losing its first part.
    int NeedFull(const QFont &font) const;
    int NeedLeast(const QFont &font) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The read-out behind text(), while text() is still its full text.
    const TReadoutText *Readout() const;

    std::optional<TReadoutText> FReadout;
    QString FReadoutText;
};

// Layout2: the statistics row, Label1 to Label11 in two rows of six columns (row 1: Label1 to
// Label5 and Label11, row 2: Label6 to Label10). The columns are equal while every text fits its
// sixth; otherwise a column whose texts need more takes it from the others. Two columns are always
// kept apart by a gap that reads as a break between them, not as a space inside one text. A row too
// narrow for all of them first draws them a little smaller, and only then do the labels shorten
// their texts (the tooltip then holds the whole text). A read-out of several channels only takes
// room that is left over, down to its first part.
class TStatsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabels = 11;
    static constexpr int kColumns = 6;
    static constexpr int kMargin = 8;  // left and right
    // The least space between the texts of two columns, in spaces of the row's font: a narrower
    // one reads as a space inside a text, and "Длит.: 2777:46:40 Ср: 0,00" as one text.
    static constexpr int kGapSpaces = 3;
    // Smaller than the window's font, so that the row leaves the chart its height; the measuring
    // read-out matches it.
    static constexpr double kFontScale = 0.9;

    explicit TStatsRow(QWidget *parent = nullptr);

    std::array<TStatLabel *, kLabels> Labels{};  // Label1 .. Label11

    // The least space between two columns' texts in `font`, pixels.
    static int Gap(const QFont &font);
    // Widths of the six cells (`gap` included) that fill `available` pixels for texts that need
    // `needs` pixels per column.
    static std::vector<int> ColumnWidths(const std::vector<int> &needs, int available, int gap);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayOut();
    // Pixels each column needs in `font`, its gap not counted: its labels' least (full false) or
    // whole texts.
    std::vector<int> Needs(const QFont &font, bool full = false) const;
};

}  // namespace velinta
