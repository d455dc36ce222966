#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QWidget>

#include "app/chart_colors.h"
#include "core/viewer/series_path.h"

namespace velinta {

class TViewModel;
struct TLineSeries;

// Chart1: the channels stacked in their bands over a common time axis. It
// paints what the view model says and reads the samples straight from the
// record through the channels' series.
class TChannelChart : public QWidget {
    Q_OBJECT
public:
    explicit TChannelChart(TViewModel &model, QWidget *parent = nullptr);

    void SetColors(const TChartColors &colors);
    const TChartColors &Colors() const { return FColors; }

    // The plot rectangle and the band of channel k's values inside it, in pixels.
    QRectF PlotRectF() const;
    QRectF ChannelBand(int k) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void DrawTimeAxis(QPainter &p);
    void DrawChannelAxis(QPainter &p, int k);
    void DrawSeries(QPainter &p, const TLineSeries &series, const QRectF &band, int k);

    TViewModel &FModel;
    TChartColors FColors;
    // Reused from frame to frame.
    TSeriesPath FPath;
    QPolygonF FPolyline;
};

}  // namespace velinta
