#include "app/histogram_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/chart_paint.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/channels.h"
#include "core/viewer/navigation.h"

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

std::optional<THistogramChart::TBarExtent> THistogramChart::BarExtent() const {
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
    if (!(xmax >= xmin)) return std::nullopt;
    if (!std::isfinite(spacing) || spacing <= 0) spacing = 1;
    return TBarExtent{xmin, xmax, spacing};
}

THistogramChart::TRange THistogramChart::BottomRange() const {
    if (FZoomX) return *FZoomX;
    const std::optional<TBarExtent> e = BarExtent();
    if (!e) return {};
    return {e->Min - e->Spacing / 2, e->Max + e->Spacing / 2};
}

THistogramChart::TRange THistogramChart::LeftRange() const { return FZoomY ? *FZoomY : TRange{0, kPercentMax}; }

void THistogramChart::UndoZoom() {
    FZoomX.reset();
    FZoomY.reset();
    update();
}

QPointF THistogramChart::ToValues(QPointF pos) const {
    const QRectF plot = PlotRectF();
    const TRange x = BottomRange();
    const TRange y = LeftRange();
    if (!(plot.width() > 0) || !(plot.height() > 0)) return {x.Min, y.Min};
    return {x.Min + (pos.x() - plot.left()) / plot.width() * (x.Max - x.Min),
            y.Min + (plot.bottom() - pos.y()) / plot.height() * (y.Max - y.Min)};
}

void THistogramChart::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        FZoomStart = event->position();
        FZoomEnd = event->position();
    } else if (event->button() == Qt::RightButton) {
        FPanLast = event->position();
    }
    event->accept();
}

void THistogramChart::mouseMoveEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    if (FZoomStart) {
        FZoomEnd = pos;
        update();
    }
    if (FPanLast && BarExtent()) {
        const QPointF from = ToValues(*FPanLast);
        const QPointF to = ToValues(pos);
        FPanLast = pos;
        const TRange x = BottomRange();
        const TRange y = LeftRange();
        const double dx = from.x() - to.x();
        const double dy = from.y() - to.y();
        FZoomX = TRange{x.Min + dx, x.Max + dx};
        FZoomY = TRange{y.Min + dy, y.Max + dy};
        update();
    }
}

void THistogramChart::mouseReleaseEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && FZoomStart) {
        const QPointF start = *FZoomStart;
        FZoomStart.reset();
        switch (ClassifyLeftDrag(start.x(), start.y(), pos.x(), pos.y())) {
            case TLeftDrag::Zoom:
                if (BarExtent()) {
                    const QPointF a = ToValues(start);
                    const QPointF b = ToValues(pos);
                    FZoomX = TRange{std::min(a.x(), b.x()), std::max(a.x(), b.x())};
                    FZoomY = TRange{std::min(a.y(), b.y()), std::max(a.y(), b.y())};
                }
                break;
            case TLeftDrag::Undo:
                FZoomX.reset();
                FZoomY.reset();
                break;
            case TLeftDrag::None:
                break;
        }
        update();
    } else if (event->button() == Qt::RightButton) {
        FPanLast.reset();
    }
    event->accept();
}

void THistogramChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ArgbColor(FColors.Panel));
    const QRectF plot = PlotRectF();
    if (!FColors.BackWallTransparent) p.fillRect(plot, ArgbColor(FColors.BackWall));
    const QFontMetrics fm(font());
    const QPen gridPen(ArgbColor(FColors.Grid), 0);
    const QPen textPen(ArgbColor(FColors.AxisText), 0);
    const TRange yr = LeftRange();
    const auto mapY = [&](double v) { return plot.bottom() - (v - yr.Min) / (yr.Max - yr.Min) * plot.height(); };

    // Left axis: 0..100 percent unless zoomed.
    for (double v : ValueAxisLabels(yr.Min, yr.Max, 0, plot.height(), fm.height())) {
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
    const std::optional<TBarExtent> extent = BarExtent();
    if (extent) {
        const double barWidth = extent->Spacing * kBarWidthShare;
        const TRange xr = BottomRange();
        const double lo = xr.Min;
        const double hi = xr.Max;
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
                const QRectF bar(QPointF(left, top), QPointF(right, mapY(0)));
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
    if (FZoomStart && FZoomEnd.x() > FZoomStart->x()) {
        p.setPen(QPen(ArgbColor(kZoomRectOutline), 0));
        p.drawRect(QRectF(*FZoomStart, FZoomEnd).normalized());
    }
}

}  // namespace velinta
