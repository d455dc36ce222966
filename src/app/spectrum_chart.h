#pragma once

#include <optional>
#include <vector>

#include <QPolygonF>
#include <QRectF>
#include <QWidget>

#include "core/analysis/spectrum_plot.h"
#include "core/viewer/theme.h"

namespace velinta {

// The spectrum chart of "Спектр": paints what its TSpectrumPlot says (the curves in their
// channels' colours, each peak marked with its frequency and amplitude, the axes) and reports
// where the mouse is. A plot without curves shows why instead.
class TSpectrumChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotMarginLeft = 64;
    static constexpr int kPlotMarginTop = 12;
    static constexpr int kPlotMarginRight = 20;
    static constexpr int kPlotMarginBottom = 46;  // the labels and "Частота, Гц" below them

    // `plot` (not owned) outlives the chart.
    explicit TSpectrumChart(TSpectrumPlot &plot, QWidget *parent = nullptr);

    QRectF PlotRectF() const;
    void SetColors(const TTheme &colors);
    // The plot's spectra or scale changed: the curves are laid out anew.
    void PlotChanged();

signals:
    // The mouse over the plot, at column x of it; none when it left.
    void CursorMoved(std::optional<double> plotX);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The curves in widget pixels, made once per layout rather than in every paint.
    const std::vector<QPolygonF> &Curves();

    TSpectrumPlot &FPlot;
    TTheme FColors = LightTheme();
    std::vector<QPolygonF> FCurves;
    bool FCurvesValid = false;
    std::optional<double> FCursorX;  // plot column under the mouse
};

}  // namespace velinta
