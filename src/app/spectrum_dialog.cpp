/*
 * Builds a non-modal dialog with a scale check box, the chart, three text lines and a close
 * button, and keeps its spectra in step with the view controller. Changes that alter the chosen
 * samples restart a single-shot timer, so a burst of them ends in one Refresh. Refresh gathers the
 * shown, non-empty channels and takes one index range from the first one's times, either between
 * the measuring cursors or across the view. It hands the spectra to FPlot, then has the chart lay
 * out anew and the labels show the new texts. A timer-driven refresh that throws leaves an empty
 * plot and puts the error text where the peaks go.
 */
#include "app/spectrum_dialog.h"

#include <exception>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/busy_cursor.h"
#include "app/spectrum_chart.h"
#include "core/common/error_text_ru.h"
#include "core/data/jex_data.h"
#include "core/viewer/statistics.h"

namespace velinta {

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 520;

// A wrapped line the user can select and copy from; the accessible name tells screen readers what
// the line holds.
QLabel *TextLine(QWidget *parent, const char *name, const QString &accessibleName) {
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TSpectrumDialog::TSpectrumDialog(TViewController &view, QWidget *parent) : QDialog(parent), FView(view) {
    setObjectName(QStringLiteral("SpectrumDlg"));
    setWindowTitle(QStringLiteral("Спектр"));
    setModal(false);
    resize(kWidth, kHeight);

    auto *column = new QVBoxLayout(this);
    LogFrequencyChk = new QCheckBox(QStringLiteral("Логарифмическая шкала частот"), this);
    LogFrequencyChk->setObjectName(QStringLiteral("SpectrumLogFrequencyChk"));
    column->addWidget(LogFrequencyChk);
    Chart = new TSpectrumChart(FPlot, this);
    // Stretch 1 gives the chart all the spare height, while the text lines and buttons keep their
    // own.
    column->addWidget(Chart, 1);
    PeaksLabel = TextLine(this, "SpectrumPeaksLabel", QStringLiteral("Пики"));
    ReadoutLabel = TextLine(this, "SpectrumReadoutLabel", QStringLiteral("Под курсором"));
    ResolutionLabel = TextLine(this, "SpectrumResolutionLabel", QStringLiteral("Разрешение"));
    column->addWidget(PeaksLabel);
    column->addWidget(ReadoutLabel);
    column->addWidget(ResolutionLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("SpectrumCloseButton"));
    buttons->addWidget(CloseButton);
    column->addLayout(buttons);

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // Only the curves' layout changes here; the spectra themselves are not computed again.
    connect(LogFrequencyChk, &QCheckBox::toggled, this, [this](bool on) {
        FPlot.SetScale(on ? TFrequencyScale::Logarithmic : TFrequencyScale::Linear);
        Chart->PlotChanged();
    });
    connect(Chart, &TSpectrumChart::CursorMoved, this, [this](std::optional<double> x) {
        // A missing x means the mouse left the plot, so the read-out is emptied.
        ReadoutLabel->setText(x ? QString::fromStdString(FPlot.ReadoutAt(*x, LocaleDecimalSeparator())) : QString());
    });
    // Every change restarts the timer, so while a held key changes the view more often than every
    // 150 ms, Refresh runs once, 150 ms after the last change.
    FRefreshTimer.setSingleShot(true);
    FRefreshTimer.setInterval(kRefreshDelayMs);
    connect(&FRefreshTimer, &QTimer::timeout, this, [this] {
        if (!isVisible()) return;
        // No user command runs this one to show an error: the dialog says it where the peaks go.
        try {
            Refresh();
        } catch (const std::exception &e) {
            // Clears the old curves so they are not shown beside an error that says they could not
            // be made.
            FPlot.SetSpectra({});
            Chart->PlotChanged();
            PeaksLabel->setText(QString::fromStdString(ErrorTextRu(e)));
        }
    });
    connect(&FView, &TViewController::Changed, this, &TSpectrumDialog::Follow);
    Chart->SetColors(FView.Colors());
}

void TSpectrumDialog::Follow(TViewChanges changes) {
    // A theme change repaints at once and does not wait for the timer.
    if (changes & TViewChange::Theme) Chart->SetColors(FView.Colors());
    // A new record comes with new scales; the view, the cursors and the shown channels choose the samples.
    const TViewChanges samples =
        TViewChange::ViewRange | TViewChange::Measure | TViewChange::Channels | TViewChange::Scales;
    // & binds tighter than &&, so this reads as (changes & samples) && isVisible(); a hidden
    // dialog starts no refresh.
    if (changes & samples && isVisible()) FRefreshTimer.start();
}

void TSpectrumDialog::Refresh() {
    // A direct call stops a pending timer, so the same spectra are not made twice.
    FRefreshTimer.stop();
    const TBusyCursor busy;
    const TViewModel &m = FView.Model();
    std::vector<TSpectrumSource> sources;
    for (int k = 0; k < TViewModel::kChannels; ++k) {
        const TChannel &c = m.FChannels.GetItem(k);
        // Hidden or empty channels are skipped, and k stays the channel's own index.
        if (!c.Visible || c.Series.SampleCount() == 0) continue;
        sources.push_back({k, m.Axes[static_cast<std::size_t>(k)].Title, c.Series.XValues, c.Series.YValues});
    }
    std::vector<TChannelSpectrum> spectra;
    const TJEXData *record = m.Record();
    // Stored before the spectra are made, so RangeText names the range these spectra came from.
    FMeasured = FView.Measuring();
    // With no shown samples or no record, spectra stays empty, and ShowTexts then gives FPlot's
    // empty text.
    if (!sources.empty() && record != nullptr) {
        const TTimes times = sources.front().Times;
        const auto [first, last] = FMeasured ? MeasureIndexRange(times, *FView.MeasureCursors())
                                             : ViewIndexRange(times, m.Time.ViewMin, m.Time.ViewMax);
        spectra = SpectraOfRange(sources, first, last, RecordPeriodSeconds(record->da));
    }
    FPlot.SetSpectra(std::move(spectra));
    Chart->PlotChanged();
    // The old read-out described the old spectra; the next mouse move writes a new one.
    ReadoutLabel->clear();
    ShowTexts();
}

QString TSpectrumDialog::RangeText() const {
    const QString range = FMeasured ? QStringLiteral("Между A и B") : QStringLiteral("Видимый участок записи");
    const std::string resolution = FPlot.ResolutionText(LocaleDecimalSeparator());
    // For example, with no resolution text this gives just "Видимый участок записи"; otherwise it
    // gives "Между A и B. " followed by the resolution.
    return resolution.empty() ? range : range + QStringLiteral(". ") + QString::fromStdString(resolution);
}

void TSpectrumDialog::ShowTexts() {
    const char sep = LocaleDecimalSeparator();
    PeaksLabel->setText(QString::fromStdString(FPlot.HasCurves() ? FPlot.PeaksText(sep) : FPlot.EmptyText()));
    ResolutionLabel->setText(RangeText());
}

}  // namespace velinta
