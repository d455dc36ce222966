#pragma once

#include <functional>

#include <QFont>
#include <QSize>

#include "app/file_name.h"
#include "core/analysis/report_model.h"

class QPagedPaintDevice;
class QPainter;

namespace velinta {

class TMainFrm;
class TUserDialogs;

// Paints the chart `size` pixels large at the painter's origin.
using TChartPainter = std::function<void(QPainter &p, QSize size)>;

// Lays the page out on `device` (a PDF writer, a printer) from the top of its paint rectangle: the
// title with the program, the record's fields, the chart over the whole width, the statistics, the
// level lines' table and the read-out. The chart takes what the texts leave, but never less than
// kReportLeastChartShare of the page; texts that do not fit then go on on a next page. All of it
// is drawn as text and paths, never as an image. The device's resolution sets the size of a pixel
// of the chart and of `font`: the screen's keeps both as large as on the screen.
inline constexpr double kReportLeastChartShare = 0.45;
void PaintReportPage(QPagedPaintDevice &device, const TReportPage &page, const QFont &font, const TChartPainter &chart);

// The page of the window's view: its record, shown channels, level lines and measuring cursors.
TReportPage ReportPageOf(const TMainFrm &window);

// The resolution a report's device takes (dots per inch): the chart's own, so that its texts and
// lines keep the sizes they have on the screen.
int ReportResolution(const TMainFrm &window);

// The report of the window's view on a device whose resolution is ReportResolution: its chart (the
// histogram in its mode) in the light theme's colours, whatever the window shows.
void PaintReport(TMainFrm &window, QPagedPaintDevice &device);

// The system's print dialog, and the report on the printer chosen there.
void PrintReport(TMainFrm &window, TUserDialogs &dialogs);

// The report as a PDF of A4 landscape pages, written to the file atomically. Throws EFileError when
// it cannot be written.
void SaveReportPdf(TMainFrm &window, const TFileName &fileName);

}  // namespace velinta
