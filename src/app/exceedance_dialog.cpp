/*
 * Shows, for each active vizier line on a visible channel that has samples, how long the channel
 * stays above and below that level, over the whole record or the visible span, and lists the
 * excursions of one side. Refresh reads the controller's model and the vizier list and computes
 * FResults with ComputeLevelLines. FillSummary then turns each result into two summary rows in
 * FRows, above first and then below. ShowExcursionsOfSelectedRow maps the selected row back
 * through FRows and points TExcursionModel at that side's vector inside FResults, without copying
 * it. Because the model holds that pointer, Refresh always ends by calling
 * ShowExcursionsOfSelectedRow after it replaces FResults.
 */
#include "app/exceedance_dialog.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/busy_cursor.h"
#include "app/view_controller.h"
#include "core/analysis/exceedance_text.h"
#include "core/data/jex_data.h"
#include "core/viewer/readout_text.h"
#include "core/viewer/viziers.h"

namespace velinta {

namespace {

constexpr int kWidth = 780;
constexpr int kHeight = 560;
// How many summary rows the table's minimum height leaves room for.
constexpr int kSummaryRowsShown = 6;

// Item indices of RangeBox: item 0 is the whole record, item 1 the visible span.
enum TRange { rgRecord, rgView };

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string &text) { return QString::fromStdString(text); }

}  // namespace

// The excursions of one side of one level, read from the dialog's results without a copy:
// a record's noisy channel may have hundreds of thousands of them.
class TExcursionModel : public QAbstractTableModel {
public:
    // The column order of the excursion table; ecColumnCount is the number of columns.
    enum TColumn { ecStart, ecEnd, ecDuration, ecExtreme, ecColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // How cells are written; it is replaced on every Show.
    struct TFormat {
        std::string ChannelName;  // for the unit of the extremes
        TTimeBase Base;
        bool WithDay = false;
        char DecimalSeparator = '.';
    };

    // A null `excursions` empties the table, and `longest` is the row shown bold, or kNoExcursion
    // for none. The vector is read on every data() call, so it must stay alive until the next
    // Show. The reset makes the views drop their cached rows and sizes.
    void Show(const std::vector<TExcursion> *excursions, std::size_t longest, TFormat format) {
        beginResetModel();
        FExcursions = excursions;
        FLongest = longest;
        FFormat = std::move(format);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override {
        // A flat table: child indices have no rows, and with no vector there are no rows either.
        return parent.isValid() || FExcursions == nullptr ? 0 : static_cast<int>(FExcursions->size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ecColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || FExcursions == nullptr) return {};
        // The view asks only for rows below rowCount, so the index is within the vector.
        const auto row = static_cast<std::size_t>(index.row());
        const TExcursion &e = (*FExcursions)[row];
        switch (role) {
        case Qt::DisplayRole: return Text(e, index.column());
        case Qt::TextAlignmentRole:
            return index.column() == ecExtreme ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::FontRole:
            // Only the longest excursion's row is bold and has a tooltip.
            if (row == FLongest) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ToolTipRole: return row == FLongest ? QStringLiteral("Самый долгий") : QVariant();
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Rows are numbered from 1 in the vertical header.
        if (orientation == Qt::Vertical) return section + 1;
        switch (section) {
        case ecStart: return QStringLiteral("Начало");
        case ecEnd: return QStringLiteral("Конец");
        case ecDuration: return QStringLiteral("Длительность");
        case ecExtreme: return QStringLiteral("Экстремум");
        default: return {};
        }
    }

private:
    // Start and end are written as readout times in the format's time base, the duration from
    // e.Seconds(), and the extreme with the unit of the channel's name.
    QString Text(const TExcursion &e, int column) const {
        const char sep = FFormat.DecimalSeparator;
        switch (column) {
        case ecStart: return Q(ReadoutTimeText(e.Start, FFormat.Base, sep, FFormat.WithDay));
        case ecEnd: return Q(ReadoutTimeText(e.End, FFormat.Base, sep, FFormat.WithDay));
        case ecDuration: return Q(DurationText(e.Seconds(), FFormat.Base.Milliseconds, sep));
        case ecExtreme: return Q(ChannelValueText(e.Extreme, FFormat.ChannelName, sep));
        default: return {};
        }
    }

    const std::vector<TExcursion> *FExcursions = nullptr;
    // kNoExcursion: no row is marked as the longest until Show is called with one.
    std::size_t FLongest = kNoExcursion;
    TFormat FFormat;
};

TExceedanceDlg::TExceedanceDlg(const TViewController &view, const TVizierList &viziers, QWidget *parent)
    : QDialog(parent), FView(view), FViziers(viziers) {
    setObjectName(QStringLiteral("ExceedanceDlg"));
    setWindowTitle(QStringLiteral("Выходы за уровни"));
    // Modeless, so the main window keeps its input while the dialog is open.
    setModal(false);
    resize(kWidth, kHeight);

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *rangeLabel = new QLabel(QStringLiteral("&Диапазон:"), this);
    RangeBox = new QComboBox(this);
    RangeBox->setObjectName(QStringLiteral("RangeBox"));
    RangeBox->addItem(QStringLiteral("Вся запись"));
    RangeBox->addItem(QStringLiteral("Видимый участок"));
    RangeBox->setAccessibleName(QStringLiteral("Диапазон"));
    rangeLabel->setBuddy(RangeBox);
    RefreshButton = new QPushButton(QStringLiteral("&Обновить"), this);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    // Not an auto-default button, so Enter in the excursion table activates the excursion rather
    // than clicking a focused button.
    RefreshButton->setAutoDefault(false);
    top->addWidget(rangeLabel);
    top->addWidget(RangeBox);
    top->addStretch(1);
    top->addWidget(RefreshButton);
    column->addLayout(top);

    SpanLabel = new QLabel(this);
    SpanLabel->setObjectName(QStringLiteral("SpanLabel"));
    column->addWidget(SpanLabel);
    EmptyLabel = new QLabel(this);
    EmptyLabel->setObjectName(QStringLiteral("EmptyLabel"));
    EmptyLabel->setWordWrap(true);
    // Stays hidden until Refresh finds no lines to report.
    EmptyLabel->hide();
    column->addWidget(EmptyLabel);

    SummaryTable = new QTableWidget(0, scColumnCount, this);
    SummaryTable->setObjectName(QStringLiteral("SummaryTable"));
    SummaryTable->setAccessibleName(QStringLiteral("Итоги по уровням"));
    SummaryTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    SummaryTable->setSelectionMode(QAbstractItemView::SingleSelection);
    SummaryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SummaryTable->verticalHeader()->hide();
    // The numbers keep to their width; the channel's name takes what is left.
    SummaryTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SummaryTable->horizontalHeader()->setSectionResizeMode(scChannel, QHeaderView::Stretch);
    // Room for the header plus kSummaryRowsShown rows, with 4 pixels for the frame.
    SummaryTable->setMinimumHeight(SummaryTable->horizontalHeader()->sizeHint().height() +
                                   kSummaryRowsShown * SummaryTable->verticalHeader()->defaultSectionSize() + 4);
    column->addWidget(SummaryTable, 1);

    ExcursionsLabel = new QLabel(this);
    ExcursionsLabel->setObjectName(QStringLiteral("ExcursionsLabel"));
    column->addWidget(ExcursionsLabel);
    // Owned by the dialog through its parent; it starts empty until the first Refresh.
    FModel = new TExcursionModel(this);
    ExcursionTable = new QTableView(this);
    ExcursionTable->setObjectName(QStringLiteral("ExcursionTable"));
    ExcursionTable->setAccessibleName(QStringLiteral("Выходы за уровень"));
    ExcursionTable->setModel(FModel);
    ExcursionTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExcursionTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ExcursionTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExcursionTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ExcursionTable->setToolTip(QStringLiteral("Двойной щелчок или Enter показывает выход на графике"));
    // The excursion list gets twice the summary's share of spare height.
    column->addWidget(ExcursionTable, 2);
    ExcursionsLabel->setBuddy(ExcursionTable);

    auto *bottom = new QHBoxLayout;
    LongestButton = new QPushButton(QStringLiteral("Показать &самый долгий"), this);
    LongestButton->setObjectName(QStringLiteral("LongestButton"));
    LongestButton->setAutoDefault(false);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);
    bottom->addWidget(LongestButton);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    column->addLayout(bottom);

    // A new range recomputes at once; there is no need to press "Обновить".
    connect(RangeBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(RefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    // FillSummary blocks this signal while it fills the table, so this fires only for a real
    // selection change or for Refresh's own selectRow.
    connect(SummaryTable, &QTableWidget::itemSelectionChanged, this, [this] { ShowExcursionsOfSelectedRow(); });
    // activated comes from a double click or Enter; the row is an index into the selected side's
    // excursions.
    connect(ExcursionTable, &QTableView::activated, this, [this](const QModelIndex &i) { JumpToExcursion(i.row()); });
    connect(LongestButton, &QPushButton::clicked, this, [this] { JumpToLongest(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

TExceedanceDlg::~TExceedanceDlg() = default;

// Rebuilds the lines, results, labels and summary from the controller's current state, then
// restores the selection by index.
void TExceedanceDlg::Refresh() {
    const TBusyCursor busy;
    // Taken before FillSummary clears the table, so the same row index can be selected again.
    const int selected = SummaryTable->currentRow();
    const TViewModel &m = FView.Model();
    const TJEXData *record = m.Record();
    // A record without any time samples is treated like no record: no lines and zero bounds.
    const bool hasData = record != nullptr && !record->da.empty();

    std::vector<TLevelLine> lines;
    // One empty name per channel; only channels that end up with a line get their axis title.
    FChannelNames.assign(TViewModel::kChannels, std::string());
    for (int k = 0; k < FViziers.GetCount() && hasData; ++k) {
        const TVizier &v = FViziers.GetItem(k);
        // The vizier numbers channels from 1; the model and record number them from 0.
        const int channel = v.Channel() - 1;
        // A vizier is skipped when its line is off, its channel is hidden, or that channel has no
        // samples in the record.
        if (!v.LineActive() || !m.FChannels.GetItem(channel).Visible || ChannelSamples(*record, channel).empty()) {
            continue;
        }
        // Two viziers on the same channel give two separate lines with their own levels.
        lines.push_back({channel, v.FValue});
        FChannelNames[static_cast<std::size_t>(channel)] = m.Axes[static_cast<std::size_t>(channel)].Title;
    }

    const bool overView = RangeBox->currentIndex() == rgView;
    // Record times are in days (durations multiply by kSecondsPerDay): the view's bounds, or the
    // first and last time stamps.
    const double from = hasData ? (overView ? m.Time.ViewMin : record->da.front()) : 0;
    const double to = hasData ? (overView ? m.Time.ViewMax : record->da.back()) : 0;
    FResults = hasData ? ComputeLevelLines(*record, lines, from, to) : std::vector<TLevelLineResult>{};
    FTimeBase = FView.TimeBase();
    // Kept for JumpToExcursion, which uses it to size the span it asks the view to show.
    FSamplePeriodSeconds = hasData ? SamplePeriodSeconds(record->da) : 0;

    const char sep = LocaleDecimalSeparator();
    if (!hasData) {
        SpanLabel->clear();
    } else if (overView) {
        // The date is shown only for clock times whose two ends fall on different days; elapsed
        // time never shows one.
        const bool withDay = !FTimeBase.Elapsed && OnDifferentDays(from, to);
        SpanLabel->setText(QStringLiteral("Видимый участок: %1 – %2 (%3)")
                               .arg(Q(ReadoutTimeText(from, FTimeBase, sep, withDay)),
                                    Q(ReadoutTimeText(to, FTimeBase, sep, withDay)),
                                    Q(DurationText((to - from) * kSecondsPerDay, FTimeBase.Milliseconds, sep))));
    } else {
        SpanLabel->setText(QStringLiteral("Вся запись: %1")
                               .arg(Q(DurationText((record->da.back() - record->da.front()) * kSecondsPerDay,
                                                   FTimeBase.Milliseconds, sep))));
    }
    // When lines is not empty the label is hidden below, so the text it has is never shown.
    if (!hasData) {
        EmptyLabel->setText(QStringLiteral("Запись пуста."));
    } else if (lines.empty()) {
        EmptyLabel->setText(
            QStringLiteral("У показанных каналов нет видимых визиров. Уровни визиров задаются в "
                           "«Настройки → Параметры...», показываются командой «Вид → Визиры»."));
    }
    EmptyLabel->setVisible(lines.empty());
    FillSummary();
    // A previous row that no longer exists falls back to row 0; for example, a previous row 5 with
    // only 4 rows now selects row 0.
    if (!FRows.empty())
        SummaryTable->selectRow(selected >= 0 && selected < static_cast<int>(FRows.size()) ? selected : 0);
    // Called even when FRows is empty, so the model drops its pointer into the old results.
    ShowExcursionsOfSelectedRow();
}

void TExceedanceDlg::FillSummary() {
    const char sep = LocaleDecimalSeparator();
    const bool overView = RangeBox->currentIndex() == rgView;
    // The share column names the range it is measured against.
    SummaryTable->setHorizontalHeaderLabels({QStringLiteral("Канал"), QStringLiteral("Уровень"),
                                             QStringLiteral("Сторона"), QStringLiteral("Время"),
                                             overView ? QStringLiteral("Доля участка") : QStringLiteral("Доля записи"),
                                             QStringLiteral("Выходов"), QStringLiteral("Самый долгий")});
    FRows.clear();
    // Row 2k is the above side of result k and row 2k+1 its below side; SelectedSide relies on
    // this mapping through FRows.
    for (std::size_t k = 0; k < FResults.size(); ++k) {
        FRows.push_back({k, true});
        FRows.push_back({k, false});
    }
    // Keeps clearContents and setRowCount from changing the selection and triggering
    // ShowExcursionsOfSelectedRow against half-filled rows.
    const QSignalBlocker quiet(SummaryTable);
    SummaryTable->clearContents();
    SummaryTable->setRowCount(static_cast<int>(FRows.size()));
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        const TLevelLineResult &line = FResults[FRows[r].Result];
        const TSideExcursions &side = FRows[r].Above ? line.Result.Above : line.Result.Below;
        const std::string &name = FChannelNames[static_cast<std::size_t>(line.Line.Channel)];
        // kNoExcursion when the side has no excursions; the last cell then shows a dash.
        const std::size_t longest = side.Longest();
        // In scColumnCount order; the share is the side's seconds over the result's span in
        // seconds.
        const QString cells[scColumnCount] = {
            Q(name),
            Q(ChannelValueText(line.Line.Level, name, sep)),
            QString::fromUtf8(SideText(FRows[r].Above)),
            Q(DurationText(side.Seconds, FTimeBase.Milliseconds, sep)),
            Q(PercentText(side.Seconds, line.Result.SpanSeconds, sep)),
            QString::number(side.Count()),
            longest == kNoExcursion ? QStringLiteral("—")
                                    : Q(DurationText(side.Excursions[longest].Seconds(), FTimeBase.Milliseconds, sep)),
        };
        for (int c = 0; c < scColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Numbers are right-aligned; the channel and side columns are text.
            if (c != scChannel && c != scSide) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of each item.
            SummaryTable->setItem(static_cast<int>(r), c, item);
        }
    }
}

// Null when there is no current row or the row is outside FRows; otherwise a pointer into FResults
// that stays valid until the next Refresh.
const TSideExcursions *TExceedanceDlg::SelectedSide() const {
    const int r = SummaryTable->currentRow();
    if (r < 0 || r >= static_cast<int>(FRows.size())) return nullptr;
    const TSummaryRow &row = FRows[static_cast<std::size_t>(r)];
    const TExceedance &e = FResults[row.Result].Result;
    return row.Above ? &e.Above : &e.Below;
}

void TExceedanceDlg::ShowExcursionsOfSelectedRow() {
    const TSideExcursions *side = SelectedSide();
    const int r = SummaryTable->currentRow();
    if (side == nullptr) {
        // With no selected side the list is emptied and the longest button is disabled.
        FModel->Show(nullptr, kNoExcursion, {});
        ExcursionsLabel->setText(QStringLiteral("&Выходы:"));
        LongestButton->setEnabled(false);
        return;
    }
    const TSummaryRow &row = FRows[static_cast<std::size_t>(r)];
    const TLevelLineResult &line = FResults[row.Result];
    const std::string &name = FChannelNames[static_cast<std::size_t>(line.Line.Channel)];
    const char sep = LocaleDecimalSeparator();
    const TJEXData *record = FView.Model().Record();
    // The day is decided over the whole record, not over the computed span, so that times read the
    // same whichever range is chosen.
    const bool withDay = record != nullptr && !record->da.empty() && !FTimeBase.Elapsed &&
                         OnDifferentDays(record->da.front(), record->da.back());
    // Crossings lie between samples: their moments and lengths are given to the millisecond
    // whatever the sampling, so that a short excursion does not read as none.
    TTimeBase base = FTimeBase;
    base.Milliseconds = true;
    // The model reads this vector in FResults in place; there is no copy.
    FModel->Show(&side->Excursions, side->Longest(), {name, base, withDay, sep});
    ExcursionsLabel->setText(
        QStringLiteral("&Выходы %1 %2 (%3):")
            .arg(QString::fromUtf8(SideText(row.Above)), Q(ChannelValueText(line.Line.Level, name, sep)), Q(name)));
    // Enabled only when the side has at least one excursion.
    LongestButton->setEnabled(side->Count() > 0);
}

void TExceedanceDlg::JumpToExcursion(int row) {
    const TSideExcursions *side = SelectedSide();
    // `row` indexes the selected side's excursions; rows outside it are ignored.
    if (side == nullptr || row < 0 || row >= static_cast<int>(side->Count())) return;
    // ExcursionView turns the excursion and the sample period into the from and to record times to
    // show.
    const auto [from, to] = ExcursionView(side->Excursions[static_cast<std::size_t>(row)], FSamplePeriodSeconds);
    emit JumpRequested(from, to);
}

// Selects and scrolls to the row first, so that the excursion being shown is also visible in the
// list.
void TExceedanceDlg::JumpToLongest() {
    const TSideExcursions *side = SelectedSide();
    if (side == nullptr || side->Longest() == kNoExcursion) return;
    const int row = static_cast<int>(side->Longest());
    ExcursionTable->selectRow(row);
    ExcursionTable->scrollTo(FModel->index(row, 0));
    JumpToExcursion(row);
}

}  // namespace velinta
