#pragma once

#include <QPoint>
#include <QRectF>
#include <QWidget>

#include "app/chart_colors.h"

namespace velinta {

class TChannelList;

// Chart2: the histogram of the shown channel, bars in percent of the samples
// on a fixed 0..100 axis, the bin centres along the bottom.
class THistogramChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotMarginLeft = 50;
    static constexpr int kPlotMarginTop = 10;
    static constexpr int kPlotMarginRight = 16;
    static constexpr int kPlotMarginBottom = 28;
    // Bars take this share of the distance between bin centres.
    static constexpr double kBarWidthShare = 0.7;

    explicit THistogramChart(const TChannelList &channels, QWidget *parent = nullptr);

    void SetColors(const TChartColors &colors);
    const TChartColors &Colors() const { return FColors; }
    QRectF PlotRectF() const;

signals:
    // The wheel turned with the mouse at `globalPos`; it acts on the time
    // axis of the channel chart, as over that chart.
    void WheelTurned(QPoint globalPos, int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    const TChannelList &FChannels;
    TChartColors FColors;
};

}  // namespace velinta
