#pragma once

#include <optional>

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "app/view_controller.h"
#include "core/viewer/histogram_view.h"
#include "core/viewer/mouse_drag.h"
#include "core/viewer/theme.h"

class QAction;
class QMenu;

namespace velinta {

// Chart2: the histogram of the shown channel, bars in percent of the samples
// on a fixed 0..100 axis, the bin centres along the bottom. A left drag from
// left to right zooms both axes to the rectangle, one from right to left
// undoes it, a right drag pans, a right click (or the context-menu key)
// offers where the bins lie; the wheel belongs to the time axis. It
// repaints when the controller reports a change.
class THistogramChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotMarginLeft = 50;
    static constexpr int kPlotMarginTop = 10;
    static constexpr int kPlotMarginRight = 16;
    static constexpr int kPlotMarginBottom = 28;
    // Bars take this share of the distance between bin centres.
    static constexpr double kBarWidthShare = 0.7;

    explicit THistogramChart(TViewController &view, QWidget *parent = nullptr);

    const TTheme &Colors() const { return FColors; }
    QRectF PlotRectF() const;
    // The plot rectangle of a chart `size` pixels large.
    static QRectF PlotRectIn(QSize size);

    // Paints the chart as it looks `size` pixels large, with its zoom, in `colors`, on any painter
    // (a PDF page, a printer whose resolution is the screen's), without the zoom rectangle of a drag.
    void PaintAt(QPainter &p, QSize size, const TTheme &colors);

    using TRange = TAxisSpan;
    // The axis ranges drawn now: the zoom's, else the bottom axis over the
    // bars and the left axis 0..100.
    TRange BottomRange() const;
    TRange LeftRange() const;
    // Both axes back to their own ranges.
    void UndoZoom();

    // The context menu and its two exclusive choices of the bins' range.
    QMenu *ContextMenu() const { return FMenu; }
    QAction *DataRangeAct = nullptr;   // "Интервал: данные в окне"
    QAction *ScaleRangeAct = nullptr;  // "Интервал: шкала канала"

signals:
    // The wheel turned with the mouse at `globalPos`; it acts on the time
    // axis of the channel chart, as over that chart.
    void WheelTurned(QPoint globalPos, int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Follow(TViewChanges changes);
    // Everything but the zoom rectangle of a drag, for a chart `size` pixels large.
    void Paint(QPainter &p, QSize size);
    TPlotPixels Plot() const;
    // The ranges drawn now.
    THistogramRanges Shown() const;

    TViewController &FView;
    const TChannelList &FChannels;
    TTheme FColors = LightTheme();
    std::optional<THistogramRanges> FZoom;  // both axes zoom and pan together
    TMouseDrag FDrag;
    QMenu *FMenu = nullptr;
    // Where the right button went down: a release there is a click, not a pan.
    std::optional<QPoint> FRightPress;
};

}  // namespace velinta
