#include "app/stats_row.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace velinta {

namespace {

// How far, and in which steps of points, the font of a row too narrow for its texts shrinks.
constexpr double kMinFontScale = 0.8;
constexpr double kFontStep = 0.25;

// The longest text each label shows for a record of the instruments' ranges. A column is laid
// out for these rather than for what it shows now, so that the columns stand still while the
// mouse read-out and the statistics change.
const std::array<QString, TStatsRow::kLabels> kWidestTexts = {
    QStringLiteral("Начало: 00:00:00"),  QStringLiteral("Время: 00:00:00"), QStringLiteral("U: -100,00"),
    QStringLiteral("max: -100,00"),      QStringLiteral("Ср+: -100,00"),    QStringLiteral("Дата: 00.00.00"),
    QStringLiteral("Длит.: 0000:00:00"), QStringLiteral("Ср: -100,00"),     QStringLiteral("min: -100,00"),
    QStringLiteral("Ср-: -100,00"),      QStringLiteral("Beta: 0,00")};

// Label index (0-based) of each row and column; -1 for the empty cell.
constexpr int kCells[2][TStatsRow::kColumns] = {{0, 1, 2, 3, 4, 10}, {5, 6, 7, 8, 9, -1}};

}  // namespace

void TStatLabel::SetReadout(const TReadoutText &readout) {
    FReadout = readout;
    FReadoutText = QString::fromStdString(readout.Full());
    setText(FReadoutText);
    setToolTip(FReadoutText);
}

void TStatLabel::SetPlainText(const QString &text) {
    FReadout.reset();
    setText(text);
    setToolTip({});
}

const TReadoutText *TStatLabel::Readout() const { return FReadout && text() == FReadoutText ? &*FReadout : nullptr; }

namespace {

TTextWidth WidthIn(const QFontMetrics &fm) {
    return [&fm](std::string_view text) {
        return static_cast<double>(
            fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    };
}

}  // namespace

QString TStatLabel::ShownText() const {
    const QFontMetrics fm = fontMetrics();
    if (const TReadoutText *r = Readout()) {
        return QString::fromStdString(FitReadout(*r, contentsRect().width(), WidthIn(fm)));
    }
    return fm.elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TStatLabel::UpdateTip() {
    if (Readout() != nullptr) return;
    setToolTip(ShownText() != text() ? text() : QString());
}

int TStatLabel::NeedFull(const QFont &font) const { return QFontMetrics(font).horizontalAdvance(text()); }

int TStatLabel::NeedLeast(const QFont &font) const {
    const TReadoutText *r = Readout();
    if (r == nullptr || r->Parts.size() < 2) return NeedFull(font);
    // The first part with the mark of the rest: as short as it gets while it still says something.
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(QString::fromStdString(r->Parts.front().Text + " " + kReadoutMore));
}

void TStatLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

TStatsRow::TStatsRow(QWidget *parent) : QWidget(parent) {
    for (int i = 0; i < kLabels; ++i) {
        auto *label = new TStatLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Labels[static_cast<std::size_t>(i)] = label;
    }
    // After the labels: the font change lays them out.
    QFont statsFont = font();
    statsFont.setPointSizeF(statsFont.pointSizeF() * TStatsRow::kFontScale);
    setFont(statsFont);
}

int TStatsRow::Gap(const QFont &font) {
    return QFontMetrics(font).horizontalAdvance(QString(kGapSpaces, QLatin1Char(' ')));
}

std::vector<int> TStatsRow::ColumnWidths(const std::vector<int> &needs, int available, int gap) {
    const std::size_t n = needs.size();
    std::vector<int> out(n, 0);
    if (n == 0 || available <= 0) return out;
    std::vector<double> cell(n);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cell[i] = std::max(needs[i], 0) + gap;
        total += cell[i];
    }
    std::vector<double> width(n, 0.0);
    if (total > available) {
        // Too narrow for every text: each column gives up the same share of what it needs.
        for (std::size_t i = 0; i < n; ++i) width[i] = cell[i] * available / total;
    } else {
        // Equal columns, except that a column needing more than its share takes what it needs
        // and the rest share what is left.
        std::vector<bool> fixed(n, false);
        double left = available;
        std::size_t open = n;
        while (open > 0) {
            std::size_t widest = n;
            for (std::size_t i = 0; i < n; ++i) {
                if (!fixed[i] && (widest == n || cell[i] > cell[widest])) widest = i;
            }
            if (cell[widest] <= left / static_cast<double>(open)) break;
            fixed[widest] = true;
            width[widest] = cell[widest];
            left -= cell[widest];
            --open;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!fixed[i]) width[i] = left / static_cast<double>(open);
        }
    }
    // Whole pixels that add up to `available`.
    double edge = 0;
    int previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        edge += width[i];
        const int next = static_cast<int>(std::lround(edge));
        out[i] = next - previous;
        previous = next;
    }
    return out;
}

std::vector<int> TStatsRow::Needs(const QFont &font, bool full) const {
    const QFontMetrics fm(font);
    std::vector<int> needs(kColumns, 0);
    for (const auto &row : kCells) {
        for (int c = 0; c < kColumns; ++c) {
            if (row[c] < 0) continue;
            const auto label = static_cast<std::size_t>(row[c]);
            const int text = full ? Labels[label]->NeedFull(font) : Labels[label]->NeedLeast(font);
            const int need = std::max(fm.horizontalAdvance(kWidestTexts[label]), text) + 1;
            needs[static_cast<std::size_t>(c)] = std::max(needs[static_cast<std::size_t>(c)], need);
        }
    }
    return needs;
}

void TStatsRow::LayOut() {
    const int available = width() - 2 * kMargin;
    // Every cell ends in its gap; the last one's lies in the right margin.
    const auto room = [available](int gap) { return available + gap; };
    const auto fits = [&room](const std::vector<int> &needs, int gap) {
        return std::accumulate(needs.begin(), needs.end(), 0) + kColumns * gap <= room(gap);
    };
    // A row a little narrower than the texts takes a slightly smaller font before it shortens them.
    QFont chosen = font();
    std::vector<int> needs = Needs(chosen);
    const double base = chosen.pointSizeF();
    for (double size = base - kFontStep; !fits(needs, Gap(chosen)) && base > 0 && size >= base * kMinFontScale;
         size -= kFontStep) {
        chosen.setPointSizeF(size);
        needs = Needs(chosen);
    }
    for (TStatLabel *label : Labels) label->setFont(chosen);
    const int gap = Gap(chosen);
    // Room left over goes to read-outs that could show more, left to right.
    const std::vector<int> full = Needs(chosen, true);
    int spare = room(gap) - std::accumulate(needs.begin(), needs.end(), 0) - kColumns * gap;
    for (std::size_t c = 0; c < needs.size() && spare > 0; ++c) {
        const int more = std::min(spare, full[c] - needs[c]);
        if (more <= 0) continue;
        needs[c] += more;
        spare -= more;
    }

    const std::vector<int> widths = ColumnWidths(needs, room(gap), gap);
    const int rowHeight = height() / 2;
    for (int r = 0; r < 2; ++r) {
        int x = kMargin;
        for (int c = 0; c < kColumns; ++c) {
            const int cell = widths[static_cast<std::size_t>(c)];
            const int label = kCells[r][c];
            if (label >= 0) {
                Labels[static_cast<std::size_t>(label)]->setGeometry(x, r * rowHeight, std::max(cell - gap, 0),
                                                                     r == 0 ? rowHeight : height() - rowHeight);
            }
            x += cell;
        }
    }
    for (TStatLabel *label : Labels) label->UpdateTip();
}

bool TStatsRow::event(QEvent *event) {
    switch (event->type()) {
    // A label's text changed (its size hint with it), or the row's font, or the row appeared.
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::Show: LayOut(); break;
    default: break;
    }
    return QWidget::event(event);
}

void TStatsRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    LayOut();
}

}  // namespace velinta
