/*
 * Draws each channel's histogram bars, from its HistogramSeries, against a percent axis, with
 * rubber-band zoom, right-drag panning and a menu that picks the data or scale range. Shown()
 * returns FZoom when it is set, or else the ranges derived from BarExtent; mouse events feed
 * TMouseDrag and replace FZoom with panned or zoomed ranges. Follow reacts to the controller's
 * changes: it copies the theme, shows the chart only in histogram mode, and drops the zoom on a
 * histogram reset. paintEvent and PaintAt share Paint; PaintAt swaps in another theme for that one
 * call.
 */
#include "app/histogram_chart.h"

#include <algorithm>
#include <cmath>

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/chart_paint.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/channels.h"
#include "core/viewer/navigation.h"

namespace velinta {

namespace {

constexpr double kPercentMax = kHistogramPercentMax;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;
// Bars narrower than this, in pixels, are drawn without an outline.
constexpr double kLeastOutlinedBar = 4;  // pixels

// Maps Qt's button to TMouseDrag's; any button but left or right is Other.
TDragButton DragButtonOf(Qt::MouseButton button) {
    if (button == Qt::LeftButton) return TDragButton::Left;
    if (button == Qt::RightButton) return TDragButton::Right;
    return TDragButton::Other;
}

}  // namespace

THistogramChart::THistogramChart(TViewController &view, QWidget *parent)
    : QWidget(parent), FView(view), FChannels(view.Model().FChannels), FColors(view.Colors()) {
    setObjectName(QStringLiteral("Chart2"));
    setAccessibleName(QStringLiteral("Гистограмма"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(&FView, &TViewController::Changed, this, &THistogramChart::Follow);

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("HistogramMenu"));
    auto *ranges = new QActionGroup(this);
    // Each range is a checkable action in an exclusive group; triggering it only tells the
    // controller, and Follow syncs the check marks.
    const auto addRange = [&](const QString &text, const char *name, THistogramRange range) {
        QAction *a = FMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setChecked(FView.HistogramRange() == range);
        ranges->addAction(a);
        connect(a, &QAction::triggered, this, [this, range] { FView.SetHistogramRange(range); });
        return a;
    };
    DataRangeAct = addRange(QStringLiteral("Интервал: данные в окне"), "HistogramDataRangeAct", THistogramRange::Data);
    ScaleRangeAct =
        addRange(QStringLiteral("Интервал: шкала канала"), "HistogramScaleRangeAct", THistogramRange::Scale);
}

void THistogramChart::Follow(TViewChanges changes) {
    if (changes & TViewChange::Theme) FColors = FView.Colors();
    // Visibility is rechecked only on a channel change, which covers a switch of view mode.
    if (changes & TViewChange::Channels) setVisible(FView.Model().ViewMode == TViMo::vmHist);
    if (changes & TViewChange::HistogramReset) FZoom.reset();
    (FView.HistogramRange() == THistogramRange::Data ? DataRangeAct : ScaleRangeAct)->setChecked(true);
    update();
}

void THistogramChart::wheelEvent(QWheelEvent *event) {
    // The wheel does not zoom here; it is passed on with its global position and vertical delta.
    emit WheelTurned(event->globalPosition().toPoint(), event->angleDelta().y());
    event->accept();
}

QRectF THistogramChart::PlotRectF() const { return PlotRectIn(size()); }

// Margins are taken from the widget's size, and a widget too small for them gives a zero-sized
// plot rather than a negative one.
QRectF THistogramChart::PlotRectIn(QSize size) {
    return QRectF(kPlotMarginLeft, kPlotMarginTop, std::max(size.width() - kPlotMarginLeft - kPlotMarginRight, 0),
                  std::max(size.height() - kPlotMarginTop - kPlotMarginBottom, 0));
}

TPlotPixels THistogramChart::Plot() const {
    const QRectF r = PlotRectF();
    return {r.left(), r.top(), r.width(), r.height()};
}

// Without a zoom, the ranges follow the bars currently shown.
THistogramRanges THistogramChart::Shown() const { return FZoom ? *FZoom : OwnHistogramRanges(BarExtent(FChannels)); }

THistogramChart::TRange THistogramChart::BottomRange() const { return Shown().Bottom; }

THistogramChart::TRange THistogramChart::LeftRange() const { return Shown().Left; }

void THistogramChart::UndoZoom() {
    FZoom.reset();
    update();
}

void THistogramChart::mousePressEvent(QMouseEvent *event) {
    FDrag.Press(DragButtonOf(event->button()), {event->position().x(), event->position().y()});
    // Remembered so that the release can tell a click, which opens the menu, from a pan.
    if (event->button() == Qt::RightButton) FRightPress = event->position().toPoint();
    event->accept();
}

// The right button also pans: the menu waits for a release that did not
// move (see mouseReleaseEvent); only the keyboard's request comes here.
void THistogramChart::contextMenuEvent(QContextMenuEvent *event) {
    // Mouse requests are ignored here, and the menu opens from mouseReleaseEvent instead.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    FMenu->popup(event->globalPos());
    event->accept();
}

void THistogramChart::mouseMoveEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    const std::optional<TDragPoint> pan = FDrag.Move({pos.x(), pos.y()});
    // Pans from the ranges now shown; with no bars there is nothing to pan.
    if (pan && BarExtent(FChannels)) FZoom = PanByPixels(Shown(), Plot(), pan->X, pan->Y);
    // Repainted while dragging, so the zoom rectangle follows the cursor.
    if (FDrag.Active()) update();
}

void THistogramChart::mouseReleaseEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    const TMouseDrag::TRelease r = FDrag.Release(DragButtonOf(event->button()), {pos.x(), pos.y()});
    switch (r.Kind) {
    case TLeftDrag::Zoom:
        // The dragged rectangle, in pixels, becomes the new ranges; an Undo gesture drops the
        // zoom.
        if (BarExtent(FChannels)) FZoom = ZoomToPixels(Shown(), Plot(), r.From.X, r.From.Y, r.To.X, r.To.Y);
        break;
    case TLeftDrag::Undo: FZoom.reset(); break;
    case TLeftDrag::None: break;
    }
    if (event->button() == Qt::LeftButton) update();
    if (event->button() == Qt::RightButton && FRightPress) {
        // For example, a release 3 pixels from the press, with a drag distance of 10, opens the
        // menu; a longer move was a pan.
        if ((pos.toPoint() - *FRightPress).manhattanLength() < QApplication::startDragDistance()) {
            FMenu->popup(event->globalPosition().toPoint());
        }
        FRightPress.reset();
    }
    event->accept();
}

void THistogramChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    Paint(p, size());
    // The zoom rectangle is drawn only on screen, never by PaintAt.
    if (const std::optional<TMouseDrag::TRect> r = FDrag.ZoomRect()) {
        p.setPen(QPen(ArgbColor(kZoomRectOutline), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(r->From.X, r->From.Y), QPointF(r->To.X, r->To.Y)).normalized());
    }
}

// FColors is restored afterwards, so the on-screen chart keeps its own theme.
void THistogramChart::PaintAt(QPainter &p, QSize size, const TTheme &colors) {
    const TTheme own = FColors;
    FColors = colors;
    p.save();
    // Text as large as on the screen: the caller's device has the screen's resolution.
    p.setFont(font());
    Paint(p, size);
    p.restore();
    FColors = own;
}

void THistogramChart::Paint(QPainter &p, QSize size) {
    p.fillRect(QRect(QPoint(), size), ArgbColor(FColors.Panel));
    const QRectF plot = PlotRectIn(size);
    if (!FColors.BackWallTransparent) p.fillRect(plot, ArgbColor(FColors.BackWall));
    const QFontMetrics fm(font());
    const QPen gridPen(ArgbColor(FColors.Grid), 0);
    const QPen textPen(ArgbColor(FColors.AxisText), 0);
    const TRange yr = LeftRange();
    // yr.Min is at the bottom; for example, with a 0..100 range and a plot 200 pixels high, 25
    // maps to 50 pixels above the bottom.
    const auto mapY = [&](double v) { return plot.bottom() - (v - yr.Min) / (yr.Max - yr.Min) * plot.height(); };

    // Left axis: 0..100 percent unless zoomed.
    for (double v : ValueAxisLabels(yr.Min, yr.Max, 0, plot.height(), fm.height())) {
        const double y = mapY(v);
        p.setPen(gridPen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(textPen);
        const QString text = AxisValueText(v);
        // Right-aligned to the left of the tick, and centred vertically on the grid line.
        p.drawText(QPointF(plot.left() - kTickLength - kLabelGap - fm.horizontalAdvance(text),
                           y + (fm.ascent() - fm.descent()) / 2.0),
                   text);
    }

    // Bottom axis: automatic over the bars that are shown.
    const std::optional<TBarExtent> extent = BarExtent(FChannels);
    if (extent) {
        // Each bar takes kBarWidthShare of the spacing between bin centres.
        const double barWidth = extent->Spacing * kBarWidthShare;
        const TRange xr = BottomRange();
        const double lo = xr.Min;
        const double hi = xr.Max;
        const auto mapX = [&](double v) { return plot.left() + (v - lo) / (hi - lo) * plot.width(); };
        // The wider of the two end labels plus two average characters, as the least spacing
        // between bottom labels.
        const double labelWidth =
            std::max(fm.horizontalAdvance(AxisValueText(lo)), fm.horizontalAdvance(AxisValueText(hi))) +
            fm.averageCharWidth() * 2;
        for (double v : ValueAxisLabels(lo, hi, 0, plot.width(), labelWidth)) {
            const double x = mapX(v);
            p.setPen(gridPen);
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(textPen);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
            const QString text = AxisValueText(v);
            p.drawText(
                QPointF(x - fm.horizontalAdvance(text) / 2.0, plot.bottom() + kTickLength + kLabelGap + fm.ascent()),
                text);
        }
        // Narrow bars (many bins) drawn without their outline, which would cover them.
        const bool outlined = mapX(barWidth) - mapX(0) >= kLeastOutlinedBar;
        p.save();
        // Clipped so that bars outside a zoomed range do not spill over the margins.
        p.setClipRect(plot);
        for (int k = 0; k < FChannels.GetCount(); ++k) {
            const TBarSeries &s = FChannels.GetItem(k).HistogramSeries;
            if (!s.Active) continue;
            // The colour is picked by channel index from the theme's series colours.
            const QColor colour = ArgbColor(FColors.Series[static_cast<std::size_t>(k)]);
            // Only as many bars as the shorter of the two value vectors.
            for (std::size_t i = 0; i < s.XValues.size() && i < s.YValues.size(); ++i) {
                const double left = mapX(s.XValues[i] - barWidth / 2);
                const double right = mapX(s.XValues[i] + barWidth / 2);
                // Heights are clamped to 0..kPercentMax, so no bar grows past the axis or below
                // zero.
                const double top = mapY(std::clamp(s.YValues[i], 0.0, kPercentMax));
                const QRectF bar(QPointF(left, top), QPointF(right, mapY(0)));
                p.fillRect(bar, colour);
                if (!outlined) continue;
                p.setPen(QPen(Qt::black, 0));
                p.drawRect(bar);
            }
        }
        p.restore();
    }
    p.setPen(textPen);
    p.setBrush(Qt::NoBrush);
    // The plot's frame is drawn last, over the bars' edges.
    p.drawRect(plot);
}

}  // namespace velinta
