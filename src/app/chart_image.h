#pragma once

#include <optional>

#include <QString>

#include "app/file_name.h"

class QWidget;

namespace velinta {

class TMainFrm;

enum class TImageFormat { Png, Svg };

// The format a file name asks for: ".png" or ".svg" in any case; nothing for another.
std::optional<TImageFormat> ImageFormatOf(const TFileName &fileName);

// What an image of the window shows: its central area, that is the
// statistics row, the overview strip and the chart on show.
QWidget &ChartView(TMainFrm &window);

// Writes what ChartView shows at its current size, painted by the widgets
// themselves: a PNG of `pixelRatio` image pixels per widget pixel, or an SVG
// whose view box is the widget's size, by the file name's extension. Throws
// EFileError when the name has neither extension or the file cannot be written.
void SaveChartImage(TMainFrm &window, const TFileName &fileName, double pixelRatio);

}  // namespace velinta
