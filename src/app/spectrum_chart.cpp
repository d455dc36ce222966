/*
 * Paints the spectrum plot in a widget: amplitude and frequency grids with labels, one polyline
 * per channel spectrum, a dashed cursor line, and a marked peak for each spectrum without an
 * error. TSpectrumPlot gives coordinates relative to the plot rectangle, which this widget offsets
 * by the margins. The plot's size is set to that rectangle on each resize and each rebuild of the
 * curves. The curves are cached until PlotChanged or a resize clears FCurvesValid; mouse moves
 * report the cursor's x within the plot through CursorMoved.
 */
#include "app/spectrum_chart.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "app/chart_paint.h"
#include "app/view_controller.h"

namespace velinta {

namespace {

constexpr int kTickLength = 4;
constexpr int kLabelGap = 3;
constexpr double kPeakMarkRadius = 3.5;
constexpr int kPeakTextGap = 6;

}  // namespace

TSpectrumChart::TSpectrumChart(TSpectrumPlot &plot, QWidget *parent) : QWidget(parent), FPlot(plot) {
    setObjectName(QStringLiteral("SpectrumChart"));
    setAccessibleName(QStringLiteral("Спектр"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(320, 200);
}

QRectF TSpectrumChart::PlotRectF() const {
    // At least one pixel each way, so a widget smaller than its margins still gives the plot a
    // size.
    return QRectF(kPlotMarginLeft, kPlotMarginTop, std::max(width() - kPlotMarginLeft - kPlotMarginRight, 1),
                  std::max(height() - kPlotMarginTop - kPlotMarginBottom, 1));
}

void TSpectrumChart::SetColors(const TTheme &colors) {
    FColors = colors;
    update();
}

void TSpectrumChart::PlotChanged() {
    FCurvesValid = false;
    update();
}

void TSpectrumChart::resizeEvent(QResizeEvent *) {
    // The plot's size is also the read-out's: set at once, not at the next paint.
    const QRectF plot = PlotRectF();
    FPlot.SetSize(plot.width(), plot.height());
    FCurvesValid = false;
}

const std::vector<QPolygonF> &TSpectrumChart::Curves() {
    // Rebuilt only after PlotChanged or a resize; otherwise the cached polygons are returned as
    // they are.
    if (FCurvesValid) return FCurves;
    const QRectF plot = PlotRectF();
    FPlot.SetSize(plot.width(), plot.height());
    FCurves.clear();
    for (std::size_t i = 0; i < FPlot.Spectra().size(); ++i) {
        QPolygonF line;
        // The plot's points are relative to the plot rectangle; the widget's margins are added
        // here.
        for (const TPlotPoint &p : FPlot.Polyline(i)) line << QPointF(plot.left() + p.X, plot.top() + p.Y);
        FCurves.push_back(std::move(line));
    }
    FCurvesValid = true;
    return FCurves;
}

void TSpectrumChart::mouseMoveEvent(QMouseEvent *event) {
    const QRectF plot = PlotRectF();
    const QPointF at = event->position();
    FCursorX.reset();
    // A cursor exists only inside the plot and only when there are curves; otherwise nullopt is
    // emitted and no line is drawn.
    if (plot.contains(at) && FPlot.HasCurves()) FCursorX = at.x() - plot.left();
    emit CursorMoved(FCursorX);
    update();
}

void TSpectrumChart::leaveEvent(QEvent *) {
    FCursorX.reset();
    emit CursorMoved(std::nullopt);
    update();
}

void TSpectrumChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ArgbColor(FColors.Panel));
    const QRectF plot = PlotRectF();
    if (!FColors.BackWallTransparent) p.fillRect(plot, ArgbColor(FColors.BackWall));
    const QFontMetrics fm(font());
    const QPen gridPen(ArgbColor(FColors.Grid), 0);
    const QPen textPen(ArgbColor(FColors.AxisText), 0);
    const std::vector<QPolygonF> &curves = Curves();

    // With no curves, only the frame and the plot's message are drawn; no axes, cursor or peaks.
    if (!FPlot.HasCurves()) {
        p.setPen(textPen);
        p.drawRect(plot);
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(FPlot.EmptyText()));
        return;
    }

    const char sep = LocaleDecimalSeparator();
    // Half of ascent minus descent, added to y, centres the digits vertically on the grid line.
    const double baseline = fm.ascent() - fm.descent();
    for (const TAxisTick &t : FPlot.AmplitudeTicks(sep)) {
        const double y = plot.top() + t.Pos;
        p.setPen(gridPen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // A tick without text still draws its grid line, but gets no tick mark or label.
        if (t.Text.empty()) continue;
        p.setPen(textPen);
        p.drawLine(QPointF(plot.left() - kTickLength, y), QPointF(plot.left(), y));
        const QString text = QString::fromStdString(t.Text);
        p.drawText(QPointF(plot.left() - kTickLength - kLabelGap - fm.horizontalAdvance(text), y + baseline / 2), text);
    }
    for (const TAxisTick &t : FPlot.FrequencyTicks(sep)) {
        const double x = plot.left() + t.Pos;
        p.setPen(gridPen);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (t.Text.empty()) continue;
        p.setPen(textPen);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
        const QString text = QString::fromStdString(t.Text);
        // The label is centred under its tick but kept within the widget's width.
        const double left = std::clamp(x - fm.horizontalAdvance(text) / 2.0, 0.0,
                                       static_cast<double>(width() - fm.horizontalAdvance(text)));
        p.drawText(QPointF(left, plot.bottom() + kTickLength + kLabelGap + fm.ascent()), text);
    }
    p.setPen(textPen);
    const QString title = QStringLiteral("Частота, Гц");
    // The axis title goes one text line below the frequency labels, centred on the plot.
    p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(title) / 2.0,
                       plot.bottom() + kTickLength + kLabelGap + fm.height() + fm.ascent()),
               title);

    p.save();
    // The one-pixel margin keeps curves lying on the plot's edges visible.
    p.setClipRect(plot.adjusted(-1, -1, 1, 1));
    // Cosmetic one-pixel pens: the curves hold up to four points per column.
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const int channel = FPlot.Spectra()[i].Channel;
        // Curves are coloured by their channel, not by their place in the list.
        p.setPen(QPen(ArgbColor(FColors.Series[static_cast<std::size_t>(channel)]), 0));
        p.drawPolyline(curves[i]);
    }
    if (FCursorX) {
        p.setPen(QPen(ArgbColor(FColors.Cursor), 0, Qt::DashLine));
        p.drawLine(QPointF(plot.left() + *FCursorX, plot.top()), QPointF(plot.left() + *FCursorX, plot.bottom()));
    }
    p.restore();

    // Each peak: a ring in its channel's colour and its frequency and amplitude beside it, kept
    // inside the plot.
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < FPlot.Spectra().size(); ++i) {
        const TChannelSpectrum &c = FPlot.Spectra()[i];
        if (c.Spectrum.Error != TSpectrumError::None) continue;
        const TPlotPoint peak = FPlot.PeakPoint(i);
        const QPointF at(plot.left() + peak.X, plot.top() + peak.Y);
        const QColor colour = ArgbColor(FColors.Series[static_cast<std::size_t>(c.Channel)]);
        p.setPen(QPen(colour, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, kPeakMarkRadius, kPeakMarkRadius);
        const QString text = QString::fromStdString(FPlot.PeakText(i, sep));
        const double w = fm.horizontalAdvance(text);
        double x = at.x() + kPeakTextGap;
        // A label that would run past the right edge goes to the left of the ring instead.
        if (x + w > plot.right()) x = at.x() - kPeakTextGap - w;
        // Each spectrum's label is moved one text line lower than the one before, so labels of
        // peaks that lie close together do not overlap. The clamp keeps the text within the plot's
        // height.
        const double y = std::clamp(at.y() - kPeakTextGap + static_cast<double>(i) * fm.height(),
                                    plot.top() + fm.ascent(), plot.bottom() - fm.descent());
        p.setPen(textPen);
        p.drawText(QPointF(std::max(x, plot.left() + 1), y), text);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // The frame is drawn last, over the curves and the rings.
    p.setPen(textPen);
    p.drawRect(plot);
}

}  // namespace velinta
