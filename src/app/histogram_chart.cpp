#include "app/histogram_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetrics>
#include <QPainter>
#include <QWheelEvent>

#include "app/chart_paint.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/channels.h"

namespace velinta {

namespace {

constexpr double kPercentMax = 100;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;

}  // namespace

THistogramChart::THistogramChart(const TChannelList &channels, QWidget *parent)
    : QWidget(parent), FChannels(channels) {
    setObjectName(QStringLiteral("Chart2"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void THistogramChart::SetColors(const TChartColors &colors) {
    FColors = colors;
    update();
}

void THistogramChart::wheelEvent(QWheelEvent *event) {
    emit WheelTurned(event->globalPosition().toPoint(), event->angleDelta().y());
    event->accept();
}

QRectF THistogramChart::PlotRectF() const {
    return QRectF(kPlotMarginLeft, kPlotMarginTop, std::max(width() - kPlotMarginLeft - kPlotMarginRight, 0),
                  std::max(height() - kPlotMarginTop - kPlotMarginBottom, 0));
}

void THistogramChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ArgbColor(FColors.Panel));
    const QRectF plot = PlotRectF();
    if (!FColors.BackWallTransparent) p.fillRect(plot, ArgbColor(FColors.BackWall));
    const QFontMetrics fm(font());
    const QPen gridPen(ArgbColor(FColors.Grid), 0);
    const QPen textPen(ArgbColor(FColors.AxisText), 0);
    const auto mapY = [&](double v) { return plot.bottom() - v / kPercentMax * plot.height(); };

    // Left axis: fixed 0..100 percent.
    for (double v : ValueAxisLabels(0, kPercentMax, 0, plot.height(), fm.height())) {
        const double y = mapY(v);
        p.setPen(gridPen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(textPen);
        const QString text = AxisValueText(v);
        p.drawText(QPointF(plot.left() - kTickLength - kLabelGap - fm.horizontalAdvance(text),
                           y + (fm.ascent() - fm.descent()) / 2.0),
                   text);
    }

    // Bottom axis: automatic over the bars that are shown.
    double xmin = std::numeric_limits<double>::infinity();
    double xmax = -xmin;
    double spacing = std::numeric_limits<double>::infinity();
    for (int k = 0; k < FChannels.GetCount(); ++k) {
        const TBarSeries &s = FChannels.GetItem(k).HistogramSeries;
        if (!s.Active) continue;
        for (std::size_t i = 0; i < s.XValues.size(); ++i) {
            xmin = std::min(xmin, s.XValues[i]);
            xmax = std::max(xmax, s.XValues[i]);
            if (i > 0) spacing = std::min(spacing, std::fabs(s.XValues[i] - s.XValues[i - 1]));
        }
    }
    if (xmax >= xmin) {
        if (!std::isfinite(spacing) || spacing <= 0) spacing = 1;
        const double barWidth = spacing * kBarWidthShare;
        const double lo = xmin - spacing / 2;
        const double hi = xmax + spacing / 2;
        const auto mapX = [&](double v) { return plot.left() + (v - lo) / (hi - lo) * plot.width(); };
        const double labelWidth = fm.horizontalAdvance(QStringLiteral("-100")) + fm.averageCharWidth() * 2;
        for (double v : ValueAxisLabels(lo, hi, 0, plot.width(), labelWidth)) {
            const double x = mapX(v);
            p.setPen(gridPen);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(textPen);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
            const QString text = AxisValueText(v);
            p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2.0, plot.bottom() + kTickLength + kLabelGap + fm.ascent()),
                       text);
        }
        p.save();
        p.setClipRect(plot);
        for (int k = 0; k < FChannels.GetCount(); ++k) {
            const TBarSeries &s = FChannels.GetItem(k).HistogramSeries;
            if (!s.Active) continue;
            const QColor colour = ArgbColor(FColors.Series[static_cast<std::size_t>(k)]);
            for (std::size_t i = 0; i < s.XValues.size() && i < s.YValues.size(); ++i) {
                const double left = mapX(s.XValues[i] - barWidth / 2);
                const double right = mapX(s.XValues[i] + barWidth / 2);
                const double top = mapY(std::clamp(s.YValues[i], 0.0, kPercentMax));
                const QRectF bar(QPointF(left, top), QPointF(right, plot.bottom()));
                p.fillRect(bar, colour);
                p.setPen(QPen(Qt::black, 0));
                p.drawRect(bar);
            }
        }
        p.restore();
    }
    p.setPen(textPen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
}

}  // namespace velinta
