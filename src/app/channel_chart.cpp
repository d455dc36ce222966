/*
 * Paints the channel chart widget: each visible channel's series in its own horizontal band of the
 * plot rectangle over one time axis, with value axes, level lines, measuring cursors, and the
 * mouse's cursor line and zoom rectangle. All geometry comes from the view model: the plot
 * rectangle, each axis' band as percentages of the plot's height, and the visible time span.
 * ValueMapping turns an axis' value range into pixel rows inside its band. Mouse events go through
 * TMouseDrag and come out as signals, so the chart never changes the view itself. The controller's
 * Changed signal reaches Follow, which refreshes colours or visibility and schedules a repaint.
 */
#include "app/channel_chart.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "app/chart_paint.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/navigation.h"
#include "core/viewer/view_model.h"
#include "core/viewer/viziers.h"

namespace velinta {

namespace {

// Pixels kept free at each end of a channel axis.
constexpr double kAxisEndOffset = 1;
// In pixels: the lengths of a labelled tick and of a minor tick, drawn left of or below the plot's
// edge, and the gap between a tick and its text.
constexpr int kTickLength = 4;
constexpr int kMinorTickLength = 2;
constexpr int kLabelGap = 2;
// The least room between two time labels, in average character widths.
constexpr double kTimeLabelGapChars = 2;
// Title margins of the channel axes.
constexpr int kTitleMarginLeft = 10;
constexpr int kTitleMarginRight = 10;
// A long title may move into its left margin, down to this.
constexpr int kTitleMinLeft = 2;

// The mapping is built from the axis minimum, a negative scale because pixel rows grow downwards,
// and the band's bottom less the end offset as the minimum's row. For example, a band 202 px high
// with an axis from 0 to 50 leaves 200 usable pixels, so the scale is −4 px per unit. A range or
// height that is not positive, NaN included, gives the default mapping, and callers skip drawing
// when its Scale is 0.
TAxisMapping ValueMapping(const TChannelAxis &ax, const QRectF &band) {
    const double range = ax.Maximum - ax.Minimum;
    const double usable = band.height() - 2 * kAxisEndOffset;
    if (!(range > 0) || !(usable > 0)) return {};
    return {ax.Minimum, -usable / range, band.bottom() - kAxisEndOffset};
}

// Only the left and right buttons have drag meanings; the middle button and all others map to
// Other.
TDragButton DragButtonOf(Qt::MouseButton button) {
    if (button == Qt::LeftButton) return TDragButton::Left;
    if (button == Qt::RightButton) return TDragButton::Right;
    return TDragButton::Other;
}

}  // namespace

// The widget is opaque because Paint fills every pixel with the panel colour. Mouse tracking
// delivers moves with no button held, so the cursor line follows the mouse. The model gets a size
// before the first resize arrives.
TChannelChart::TChannelChart(TViewController &view, QWidget *parent)
    : QWidget(parent), FView(view), FModel(view.Model()), FColors(view.Colors()) {
    setObjectName(QStringLiteral("Chart1"));
    setAccessibleName(QStringLiteral("График каналов"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setMouseTracking(true);
    FModel.SetChartSize(width(), height());
    connect(&FView, &TViewController::Changed, this, &TChannelChart::Follow);
}

// A Theme change copies the controller's colours, and a Channels change shows the chart only in
// line view mode.
void TChannelChart::Follow(TViewChanges changes) {
    if (changes & TViewChange::Theme) FColors = FView.Colors();
    if (changes & TViewChange::Channels) setVisible(FModel.ViewMode == TViMo::vmLine);
    // Every other change shows on this chart as well; repaints coalesce.
    update();
}

// Only the pointer is kept: the list must outlive its use here or be replaced with nullptr.
void TChannelChart::SetViziers(const TVizierList *viziers) {
    FViziers = viziers;
    update();
}

// k is used as an index with no range check, so it must lie in [0, kChannels).
double TChannelChart::ValueToPixel(int k, double v) const {
    return ValueMapping(FModel.Axes[static_cast<std::size_t>(k)], ChannelBand(k)).Map(v);
}

// The model gets the new size before the base handler runs, so the next paint uses the new plot
// rectangle.
void TChannelChart::resizeEvent(QResizeEvent *event) {
    FModel.SetChartSize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

QRectF TChannelChart::PlotRectF() const {
    const TPlotRect &r = FModel.PlotRect();
    return QRectF(r.Left, r.Top, r.Width, r.Height);
}

// StartPosition and EndPosition are percentages of the plot's height. For example, a plot at top
// 20 and 400 px high with positions 25 and 50 gives a band from row 120 to row 220.
QRectF TChannelChart::ChannelBand(int k) const {
    const QRectF plot = PlotRectF();
    const TChannelAxis &ax = FModel.Axes[static_cast<std::size_t>(k)];
    const double top = plot.top() + plot.height() * ax.StartPosition / 100.0;
    const double bottom = plot.top() + plot.height() * ax.EndPosition / 100.0;
    return QRectF(plot.left(), top, plot.width(), bottom - top);
}

// The screen picture is the shared Paint plus what only the window shows: the mouse's cursor line
// and the zoom rectangle.
void TChannelChart::paintEvent(QPaintEvent *) {
    QPainter p(this);
    Paint(p, size());
    DrawCursorAndZoomRect(p);
}

void TChannelChart::PaintAt(QPainter &p, QSize size, const TTheme &colors) {
    // The plot, the level of detail and the cursors' columns follow the model's chart size: the
    // page's for this picture, then the window's again.
    TViewModel &model = FModel;
    const QSize own(model.ChartWidth(), model.ChartHeight());
    model.SetChartSize(size.width(), size.height());
    // The level of detail is recomputed for the temporary size, so the page gets as many points as
    // its own width calls for.
    model.DoDoLOD();
    // Paint reads FColors, so the requested colours are swapped in for the duration and the
    // window's are put back afterwards.
    const TTheme ownColors = FColors;
    FColors = colors;
    p.save();
    // Text as large as on the screen: the caller's device has the screen's resolution.
    p.setFont(font());
    Paint(p, size);
    p.restore();
    FColors = ownColors;
    // Putting back the window's size and recomputing the detail makes the next screen paint match
    // the window again.
    model.SetChartSize(own.width(), own.height());
    model.DoDoLOD();
}

// Layers are painted back to front: the panel, the back wall unless transparent, the time grid and
// labels, the channel axes, the active level-of-detail series, the level lines, then the plot
// frame drawn over the series' edges, and the measuring cursors on top.
void TChannelChart::Paint(QPainter &p, QSize size) {
    p.fillRect(QRect(QPoint(), size), ArgbColor(FColors.Panel));
    const QRectF plot = PlotRectF();
    if (!FColors.BackWallTransparent) p.fillRect(plot, ArgbColor(FColors.BackWall));

    DrawTimeAxis(p, size.width());
    for (int k = 0; k < TViewModel::kChannels; ++k) {
        if (FModel.Axes[static_cast<std::size_t>(k)].Visible) DrawChannelAxis(p, k);
    }
    for (int k = 0; k < TViewModel::kChannels; ++k) {
        const TChannel &c = FModel.FChannels.GetItem(k);
        if (!c.Visible) continue;
        for (const TLineSeries *s : c.LODSeries) {
            if (s->Active) DrawSeries(p, *s, ChannelBand(k), k);
        }
    }
    DrawViziers(p);
    p.setPen(QPen(ArgbColor(FColors.AxisText), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    DrawMeasureCursors(p);
}

// Cursors A and B are dash-dot lines across the plot's full height, each labelled with its letter
// just right of the line at the top.
void TChannelChart::DrawMeasureCursors(QPainter &p) {
    const std::optional<TMeasureCursors> &c = FView.MeasureCursors();
    if (!c) return;
    const QRectF plot = PlotRectF();
    const QFontMetrics fm(font());
    p.setPen(QPen(ArgbColor(FColors.Cursor), 0, Qt::DashDotLine));
    for (const auto &[t, name] : {std::pair{c->A, QStringLiteral("A")}, std::pair{c->B, QStringLiteral("B")}}) {
        const double x = plot.left() + FModel.Time.TimeToPixel(t);
        // A cursor outside the view keeps its moment; it shows again when the view reaches it.
        if (!std::isfinite(x) || x < plot.left() || x > plot.right()) continue;
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.drawText(QPointF(x + kLabelGap, plot.top() + fm.ascent() + kLabelGap), name);
    }
}

// Only the point's height is checked against the plot. The plot-relative column and both cursors'
// columns go to HitMeasureCursor, which decides which one, if any, is near enough.
TMeasureCursor TChannelChart::MeasureCursorAt(QPointF pos) const {
    const std::optional<TMeasureCursors> &c = FView.MeasureCursors();
    const QRectF plot = PlotRectF();
    if (!c || pos.y() < plot.top() || pos.y() > plot.bottom()) return TMeasureCursor::None;
    const double x = pos.x() - plot.left();
    return HitMeasureCursor(x, FModel.Time.TimeToPixel(c->A), FModel.Time.TimeToPixel(c->B));
}

void TChannelChart::DrawViziers(QPainter &p) {
    if (FViziers == nullptr) return;
    const QRectF plot = PlotRectF();
    for (int i = 0; i < FViziers->GetCount(); ++i) {
        const TVizier &v = FViziers->GetItem(i);
        // Vizier channels are numbered from 1, axes from 0.
        const int k = v.Channel() - 1;
        if (!v.LineActive() || !FModel.Axes[static_cast<std::size_t>(k)].Visible) continue;
        const QRectF band = ChannelBand(k);
        const TAxisMapping map = ValueMapping(FModel.Axes[static_cast<std::size_t>(k)], band);
        if (map.Scale == 0) continue;
        const double y = map.Map(v.FValue);
        // A level outside the axis range has no place on the plot.
        if (!std::isfinite(y) || y < band.top() || y > band.bottom()) continue;
        p.setPen(QPen(ArgbColor(v.FColor), 0, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
}

// normalized() keeps the rectangle's size positive when the drag went up or to the left of its
// start.
void TChannelChart::DrawCursorAndZoomRect(QPainter &p) {
    const QRectF plot = PlotRectF();
    if (FCursorX && *FCursorX >= plot.left() && *FCursorX <= plot.right()) {
        p.setPen(QPen(ArgbColor(FColors.Cursor), 0));
        p.drawLine(QPointF(*FCursorX, plot.top()), QPointF(*FCursorX, plot.bottom()));
    }
    if (const std::optional<TMouseDrag::TRect> r = FDrag.ZoomRect()) {
        p.setPen(QPen(ArgbColor(kZoomRectOutline), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(r->From.X, r->From.Y), QPointF(r->To.X, r->To.Y)).normalized());
    }
}

void TChannelChart::mousePressEvent(QMouseEvent *event) {
    // A press near a measuring cursor takes it; anywhere else the zoom rectangle starts.
    if (event->button() == Qt::LeftButton) FMeasureDrag = MeasureCursorAt(event->position());
    if (FMeasureDrag != TMeasureCursor::None) {
        event->accept();
        return;
    }
    FDrag.Press(DragButtonOf(event->button()), {event->position().x(), event->position().y()});
    event->accept();
}

// While a measuring cursor is held, only its new plot-relative column is reported, and the method
// returns before the hover shape, the pan or CursorMoved. Otherwise the pointer shows a
// horizontal-resize shape over a cursor when no drag is active, and a pan is reported only when
// the horizontal step is non-zero.
void TChannelChart::mouseMoveEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    FCursorX = pos.x();
    if (FMeasureDrag != TMeasureCursor::None) {
        emit MeasureCursorDragged(FMeasureDrag, pos.x() - PlotRectF().left());
        return;
    }
    if (!FDrag.Active()) {
        if (MeasureCursorAt(pos) != TMeasureCursor::None) {
            setCursor(Qt::SizeHorCursor);
        } else {
            unsetCursor();
        }
    }
    const std::optional<TDragPoint> pan = FDrag.Move({pos.x(), pos.y()});
    if (pan && pan->X != 0) emit Panned(pan->X);
    // Also during a drag: the cursor line follows the mouse, and so does the read-out.
    emit CursorMoved(pos);
    update();
}

// The left release that ends a measuring-cursor drag stops there. Any other release goes to
// TMouseDrag, and a zoom's end points are converted to columns counted from the plot's left edge.
// A left release repaints so the zoom rectangle disappears.
void TChannelChart::mouseReleaseEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && FMeasureDrag != TMeasureCursor::None) {
        FMeasureDrag = TMeasureCursor::None;
        event->accept();
        return;
    }
    const TMouseDrag::TRelease r = FDrag.Release(DragButtonOf(event->button()), {pos.x(), pos.y()});
    if (event->button() == Qt::LeftButton) update();
    switch (r.Kind) {
    case TLeftDrag::Zoom: {
        const double left = PlotRectF().left();
        emit ZoomDragged(r.From.X - left, r.To.X - left);
        break;
    }
    case TLeftDrag::Undo: emit UndoDragged(); break;
    case TLeftDrag::None: break;
    }
    event->accept();
}

void TChannelChart::wheelEvent(QWheelEvent *event) {
    // Only the vertical wheel component is passed on, in Qt's units of eighths of a degree, which
    // is 120 for one usual notch.
    emit WheelTurned(event->globalPosition().toPoint(), event->angleDelta().y());
    event->accept();
}

void TChannelChart::contextMenuEvent(QContextMenuEvent *event) {
    // Over the plot the right button pans; the axes left of it carry the menu.
    if (event->reason() == QContextMenuEvent::Mouse && event->pos().x() >= PlotRectF().left()) {
        event->accept();
        return;
    }
    // The menu takes the button's release: a pan begun by the press must not outlive it.
    FDrag = TMouseDrag();
    emit AxisMenuRequested(event->globalPos());
    event->accept();
}

// Leaving clears the cursor column, so the next paint draws no cursor line.
void TChannelChart::leaveEvent(QEvent *event) {
    FCursorX.reset();
    update();
    QWidget::leaveEvent(event);
}

// Labels are measured in the chart's font, at least two average character widths apart. The
// record's origin is passed only when the time base counts elapsed time, so labels then show time
// since the first sample.
TTimeTicks TChannelChart::TimeAxis() const {
    const QFontMetricsF fm(font());
    const auto textWidth = [&fm](std::string_view text) {
        return fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    const TTimeBase &base = FView.TimeBase();
    return TimeAxisTicks(FModel.Time.ViewMin, FModel.Time.ViewMax, PlotRectF().width(), textWidth,
                         kTimeLabelGapChars * fm.averageCharWidth(), QLocale().decimalPoint().toStdString(),
                         base.Elapsed ? std::optional<double>(base.Origin) : std::nullopt);
}

// The method draws nothing when the view is empty, inverted or NaN. The baseline is rounded so
// every label sits on the same pixel row. For example, a tick at column 5 with a label 30 px wide
// would start at −10, so only its grid line and tick are drawn.
void TChannelChart::DrawTimeAxis(QPainter &p, int chartWidth) {
    const QRectF plot = PlotRectF();
    const double tmin = FModel.Time.ViewMin;
    const double tmax = FModel.Time.ViewMax;
    if (!(tmax > tmin)) return;
    const QFontMetricsF fm(font());
    const double scale = plot.width() / (tmax - tmin);
    const double baseline = std::round(plot.bottom() + kTickLength + kLabelGap + fm.ascent());
    const QPen gridPen(ArgbColor(FColors.Grid), 0);
    const QPen textPen(ArgbColor(FColors.AxisText), 0);
    for (const TTimeTick &tick : TimeAxis().Ticks) {
        const double x = plot.left() + (tick.Time - tmin) * scale;
        p.setPen(gridPen);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(textPen);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTickLength));
        const QString text = QString::fromStdString(tick.Text);
        const double w = fm.horizontalAdvance(text);
        // A label at the plot's right end would overhang the chart's edge and
        // be cut off; its grid line and tick are enough there.
        if (x - w / 2 < 0 || x + w / 2 > chartWidth) continue;
        // Whole pixels: the same text looks the same under every tick.
        p.drawText(QPointF(TimeLabelLeft(x, w), baseline), text);
    }
}

// The axis line runs down the band at the plot's left edge. Minor grid lines are dotted and drawn
// before the labelled ones so those paint over them. Labels end kTickLength + kLabelGap left of
// the plot and are centred on their row by (ascent − descent) / 2. widest stays 0 when the mapping
// is degenerate or every label is "0".
void TChannelChart::DrawChannelAxis(QPainter &p, int k) {
    const TChannelAxis &ax = FModel.Axes[static_cast<std::size_t>(k)];
    const QRectF band = ChannelBand(k);
    const QRectF plot = PlotRectF();
    const QFontMetrics fm(font());
    const TAxisMapping map = ValueMapping(ax, band);
    const QPen gridPen(ArgbColor(FColors.Grid), 0);
    QPen minorPen(ArgbColor(FColors.Grid), 0, Qt::DotLine);
    const QPen textPen(ArgbColor(FColors.AxisText), 0);

    p.setPen(textPen);
    p.drawLine(QPointF(plot.left(), band.top()), QPointF(plot.left(), band.bottom()));

    int widest = 0;
    if (map.Scale != 0) {
        const std::vector<double> labels =
            ValueAxisLabels(ax.Minimum, ax.Maximum, ax.Increment, band.height() - 2 * kAxisEndOffset, fm.height());
        for (double v : MinorTicks(labels, ax.Minimum, ax.Maximum)) {
            const double y = map.Map(v);
            p.setPen(minorPen);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(textPen);
            p.drawLine(QPointF(plot.left() - kMinorTickLength, y), QPointF(plot.left(), y));
        }
        for (double v : labels) {
            const double y = map.Map(v);
            p.setPen(gridPen);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(textPen);
            p.drawLine(QPointF(plot.left() - kTickLength, y), QPointF(plot.left(), y));
            const QString text = AxisValueText(v);
            // The zero line needs no number: it is the middle of every band.
            if (text == QLatin1String("0")) continue;
            const int w = fm.horizontalAdvance(text);
            widest = std::max(widest, w);
            p.drawText(QPointF(plot.left() - kTickLength - kLabelGap - w, y + (fm.ascent() - fm.descent()) / 2.0),
                       text);
        }
    }

    const QString title = QString::fromStdString(ax.Title);
    const int titleWidth = fm.horizontalAdvance(title);
    // The title is placed against the widest label, then clamped between kTitleMinLeft and
    // kTitleMarginLeft. For example, with the plot at 80 and labels 30 wide, titleRight is 80 − 4
    // − 2 − 30 − 10 = 34. A title 20 wide would start at 14 and is held at 10, and one 40 wide
    // would start at −6 and is raised to 2.
    const double titleRight = plot.left() - kTickLength - kLabelGap - widest - kTitleMarginRight;
    const double x = std::max<double>(kTitleMinLeft, std::min<double>(titleRight - titleWidth, kTitleMarginLeft));
    p.setPen(textPen);
    p.drawText(QPointF(x, band.center().y() + (fm.ascent() - fm.descent()) / 2.0), title);
}

// A thinned series is cut to the indices covering the view, with FLevelSection reused as the
// buffer. Otherwise the path is built from all samples within [tmin, tmax]. Each run of the path
// is drawn as its own polyline with a cosmetic pen, and a run of fewer than two points is skipped.
// Clipping to the band inside the plot keeps lines out of neighbouring bands.
void TChannelChart::DrawSeries(QPainter &p, const TLineSeries &series, const QRectF &band, int k) {
    const TChannelAxis &ax = FModel.Axes[static_cast<std::size_t>(k)];
    const TAxisMapping my = ValueMapping(ax, band);
    const double tmin = FModel.Time.ViewMin;
    const double tmax = FModel.Time.ViewMax;
    if (my.Scale == 0 || !(tmax > tmin)) return;
    const QRectF plot = PlotRectF();
    const TAxisMapping mx{tmin, plot.width() / (tmax - tmin), plot.left()};
    if (series.Thinned()) {
        FPath.Build(series.XValues, series.YValues, series.ViewIndex(tmin, tmax, FLevelSection), tmin, tmax, mx, my);
    } else {
        FPath.Build(series.XValues, series.YValues, tmin, tmax, mx, my);
    }
    p.save();
    p.setClipRect(band.intersected(plot));
    p.setPen(QPen(ArgbColor(FColors.Series[static_cast<std::size_t>(k)]), 0));
    for (std::size_t r = 0; r < FPath.RunCount(); ++r) {
        const auto run = FPath.Run(r);
        if (run.size() < 2) continue;
        FPolyline.resize(static_cast<qsizetype>(run.size()));
        for (std::size_t i = 0; i < run.size(); ++i) FPolyline[static_cast<qsizetype>(i)] = QPointF(run[i].X, run[i].Y);
        p.drawPolyline(FPolyline);
    }
    p.restore();
}

}  // namespace velinta
