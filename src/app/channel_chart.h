#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

#include "app/view_controller.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/mouse_drag.h"
#include "core/viewer/series_path.h"
#include "core/viewer/theme.h"

namespace velinta {

class TViewModel;
class TVizierList;
struct TLineSeries;

// Chart1: the channels stacked in their bands over a common time axis. It
// paints what the view model says and reads the samples straight from the
// record through the channels' series; it draws only the level of detail the
// model activated, and repaints when the controller reports a change. Mouse
// gestures are reported, not acted on: the window decides what they do to
// the view.
class TChannelChart : public QWidget {
    Q_OBJECT
public:
    explicit TChannelChart(TViewController &view, QWidget *parent = nullptr);

    const TTheme &Colors() const { return FColors; }
    // The level lines to draw (not owned; nullptr for none).
    void SetViziers(const TVizierList *viziers);

    // The plot rectangle and the band of channel k's values inside it, in pixels.
    QRectF PlotRectF() const;
    QRectF ChannelBand(int k) const;
    // Pixel row of value v on channel k's axis.
    double ValueToPixel(int k, double v) const;
    // The time axis' ticks and labels as painted now: the view, the plot's
    // width, the chart's font, the user's decimal separator, and for a record
    // without a date the time since its first sample.
    TTimeTicks TimeAxis() const;
    // Where a time label `width` wide, centred on column x, starts.
    static double TimeLabelLeft(double x, double width) { return std::round(x - width / 2); }
    // The column of the cursor line (chart pixels) while the mouse is over the chart.
    std::optional<double> CursorColumn() const { return FCursorX; }

    // Paints the chart as it looks `size` pixels large, in `colors`, on any painter (a PDF page, a
    // printer whose resolution is the screen's), without the mouse's cursor line and zoom
    // rectangle. The window's chart keeps its size and level of detail.
    void PaintAt(QPainter &p, QSize size, const TTheme &colors);

signals:
    // The mouse moved to `pos` (chart pixels), the cursor line with it (not while it moves a
    // measuring cursor).
    void CursorMoved(QPointF pos);
    // A left drag from left to right over more than kMinZoomRectPixels each
    // way: zoom to the columns [left, right], counted from the plot's left edge.
    void ZoomDragged(double left, double right);
    // A left drag from right to left: undo the zoom.
    void UndoDragged();
    // A right drag moved by dx pixels.
    void Panned(double dx);
    // The wheel turned with the mouse at `globalPos`.
    void WheelTurned(QPoint globalPos, int delta);
    // A measuring cursor taken with the left button was moved to column x,
    // counted from the plot's left edge.
    void MeasureCursorDragged(velinta::TMeasureCursor which, double x);
    // The context menu was asked for over a channel axis (or from the keyboard) at `globalPos`.
    void AxisMenuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Follow(TViewChanges changes);
    // Everything but what follows the mouse, for a chart `size` pixels large.
    void Paint(QPainter &p, QSize size);
    void DrawTimeAxis(QPainter &p, int chartWidth);
    void DrawChannelAxis(QPainter &p, int k);
    void DrawSeries(QPainter &p, const TLineSeries &series, const QRectF &band, int k);
    void DrawViziers(QPainter &p);
    void DrawCursorAndZoomRect(QPainter &p);
    void DrawMeasureCursors(QPainter &p);
    // The measuring cursor whose line is near the point, if the point is on the plot.
    TMeasureCursor MeasureCursorAt(QPointF pos) const;

    TViewController &FView;
    TViewModel &FModel;
    TTheme FColors = LightTheme();
    const TVizierList *FViziers = nullptr;
    // Mouse state: the cursor column and the drags.
    std::optional<double> FCursorX;
    TMouseDrag FDrag;
    TMeasureCursor FMeasureDrag = TMeasureCursor::None;
    // Reused from frame to frame.
    TSeriesPath FPath;
    // The drawn level's points around the view, where the level is formed on demand.
    std::vector<std::uint32_t> FLevelSection;
    QPolygonF FPolyline;
};

}  // namespace velinta
