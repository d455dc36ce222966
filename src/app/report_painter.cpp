/*
 * Lays a report page out on a paged device, and prints or saves as PDF the main window's view with
 * it. PaintReportPage first measures the parts that go below the chart: the statistics table, the
 * levels table and the measurement text. It then draws the title, the program's name, a rule and
 * the fields, gives the chart the height that is left (but no less than a share of the page), and
 * draws the parts last. TPageFlow starts a new page for any part that does not fit. ReportPageOf
 * gathers the window's state for MakeReportPage, and PaintReport paints it in the light theme;
 * PrintReport and SaveReportPdf first set the device's resolution to the chart's.
 */
#include "app/report_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "app/app_version.h"
#include "app/channel_chart.h"
#include "app/histogram_chart.h"
#include "app/main_frm.h"
#include "app/window_caption.h"
#include "core/common/atomic_file.h"
#include "core/common/errors.h"
#include "core/data/jex_data.h"
#include "core/viewer/theme.h"
#include "core/viewer/viziers.h"

namespace velinta {

namespace {

// Pixels of the report's device (its resolution is the screen's).
constexpr double kBlockGap = 12;    // between the page's parts
constexpr double kCaptionGap = 4;   // between a part's caption and its content
constexpr double kFieldGap = 28;    // between two fields on a line
constexpr double kCellPadding = 7;  // left and right of a cell's text
constexpr double kRowPadding = 3;   // above and below it
// The rule width is in device pixels, the title scale multiplies the base font's point size, and
// the millimetre margin is used only by the PDF's page layout.
constexpr double kRuleWidth = 0.6;
constexpr double kTitleScale = 1.5;
constexpr double kPageMarginMm = 12;

// Fixed paper colours, the same whatever theme the window shows: muted grey for labels and the
// program's name, a lighter grey for rules, and a pale fill behind header rows.
const QColor kText(0, 0, 0);
const QColor kMuted(0x55, 0x55, 0x55);
const QColor kRule(0xA0, 0xA0, 0xA0);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);

const QString kStatisticsCaption = QStringLiteral("Статистика в интервале");
const QString kLevelsCaption = QStringLiteral("Визиры: время за уровнями в интервале");
const QString kMeasureCaption = QStringLiteral("Измерение");

QString Text(const std::string &s) { return QString::fromStdString(s); }

// The fonts of the page, measured on its device.
struct TFonts {
    QFont Plain;
    QFont Bold;
    QFont Title;
    // Measured on the device, so every width and height below is in the same pixels the painter
    // draws in.
    QFontMetricsF PlainMetrics;
    QFontMetricsF BoldMetrics;
    QFontMetricsF TitleMetrics;

    // Takes its own copy of the font; a scale of 1 gives bold at the base size, and kTitleScale
    // gives the title at one and a half times that size.
    static QFont Emboldened(QFont f, double scale = 1) {
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * scale);
        return f;
    }
    TFonts(const QFont &base, QPaintDevice *device)
        : Plain(base),
          Bold(Emboldened(base)),
          Title(Emboldened(base, kTitleScale)),
          PlainMetrics(Plain, device),
          BoldMetrics(Bold, device),
          TitleMetrics(Title, device) {}
};

// Where the next part of the page goes; a part that does not fit goes on a new page.
class TPageFlow {
public:
    // The area spans the device's width and height from the origin, and FY starts at its top.
    explicit TPageFlow(QPagedPaintDevice &device) : FDevice(device), FArea(0, 0, device.width(), device.height()) {}

    const QRectF &Area() const { return FArea; }
    double Y() const { return FY; }
    void Advance(double height) { FY += height; }
    // A new page unless `height` fits below what this page holds (or it holds nothing yet).
    void Reserve(double height) {
        // Example: with a bottom of 700, FY at 650 and a height of 100, the part ends at 750, so a
        // new page starts and FY goes back to the top. At the top of a page, even a part taller
        // than the page stays where it is, so it never pushes on to blank pages.
        if (FY + height <= FArea.bottom() || FY <= FArea.top()) return;
        FDevice.newPage();
        FY = FArea.top();
    }

private:
    QPagedPaintDevice &FDevice;
    QRectF FArea;
    double FY = 0;
};

// The widths of a table's columns: the widest of their texts, a group's heading spread over its columns.
struct TTableLayout {
    std::vector<double> Widths;
    double RowHeight = 0;
    // Two header rows when the table has groups: the group headings above the column headings.
    int HeaderRows = 1;

    double Width() const {
        double w = 0;
        for (double c : Widths) w += c;
        return w;
    }
    double Height(const TReportTable &t) const {
        // Example: rows 20 high, with groups and three body rows, give 20 × (2 + 3) = 100.
        return RowHeight * static_cast<double>(HeaderRows + static_cast<int>(t.Rows.size()));
    }
};

TTableLayout LayOutTable(const TReportTable &t, const TFonts &f) {
    TTableLayout l;
    // The taller of the two fonts, so that bold headers and plain cells share one row height.
    l.RowHeight = std::max(f.PlainMetrics.height(), f.BoldMetrics.height()) + 2 * kRowPadding;
    l.HeaderRows = t.Groups.empty() ? 1 : 2;
    l.Widths.assign(t.Header.size(), 0);
    // Each column is as wide as its bold header or its widest plain cell, plus padding on both
    // sides. Rows shorter than the header leave the missing columns' widths alone.
    for (std::size_t c = 0; c < t.Header.size(); ++c) {
        l.Widths[c] = f.BoldMetrics.horizontalAdvance(Text(t.Header[c]));
        for (const std::vector<std::string> &row : t.Rows) {
            if (c < row.size()) l.Widths[c] = std::max(l.Widths[c], f.PlainMetrics.horizontalAdvance(Text(row[c])));
        }
        l.Widths[c] += 2 * kCellPadding;
    }
    for (const TReportGroup &g : t.Groups) {
        // Empty groups, and groups that run past the last column, are skipped. DrawTable skips the
        // same ones, so the widths and the drawing agree.
        if (g.Columns == 0 || g.FirstColumn + g.Columns > l.Widths.size()) continue;
        const auto first = l.Widths.begin() + static_cast<std::ptrdiff_t>(g.FirstColumn);
        double span = 0;
        for (auto it = first; it != first + static_cast<std::ptrdiff_t>(g.Columns); ++it) span += *it;
        const double need = f.BoldMetrics.horizontalAdvance(Text(g.Text)) + 2 * kCellPadding;
        // Any extra width goes to the group's last column. Example: columns of 40 and 50 under a
        // heading that needs 120 make the second column 80.
        if (need > span) *(first + static_cast<std::ptrdiff_t>(g.Columns) - 1) += need - span;
    }
    return l;
}

// The first column reads as a name, the others as numbers.
Qt::Alignment CellAlignment(std::size_t column) {
    return (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

void DrawRule(QPainter &p, double left, double right, double y) {
    p.setPen(QPen(kRule, kRuleWidth));
    p.drawLine(QPointF(left, y), QPointF(right, y));
}

void DrawTable(QPainter &p, QPointF at, const TReportTable &t, const TTableLayout &l, const TFonts &f) {
    const double left = at.x();
    const double right = left + l.Width();
    double y = at.y();
    const auto columnLeft = [&](std::size_t c) {
        double x = left;
        for (std::size_t i = 0; i < c; ++i) x += l.Widths[i];
        return x;
    };
    // The text's rectangle is inset by the padding on both sides and is one row high, vertically
    // centred by the alignment given.
    const auto cell = [&](std::size_t c, double top, double width, const std::string &text, Qt::Alignment a) {
        const QRectF r(columnLeft(c) + kCellPadding, top, width - 2 * kCellPadding, l.RowHeight);
        p.drawText(r, static_cast<int>(a), Text(text));
    };

    // The fill covers all header rows at once, group headings included.
    p.fillRect(QRectF(left, y, l.Width(), l.RowHeight * l.HeaderRows), kHeaderFill);
    DrawRule(p, left, right, y);
    p.setFont(f.Bold);
    p.setPen(kText);
    if (!t.Groups.empty()) {
        for (const TReportGroup &g : t.Groups) {
            if (g.Columns == 0 || g.FirstColumn + g.Columns > l.Widths.size()) continue;
            const double width = columnLeft(g.FirstColumn + g.Columns) - columnLeft(g.FirstColumn);
            cell(g.FirstColumn, y, width, g.Text, Qt::AlignCenter);
            // The rule under a group heading is inset by the padding, so the rules of neighbouring
            // groups stay apart.
            DrawRule(p, columnLeft(g.FirstColumn) + kCellPadding, columnLeft(g.FirstColumn + g.Columns) - kCellPadding,
                     y + l.RowHeight);
            // DrawRule has left the rule's pen set; the next heading needs the text pen back.
            p.setPen(kText);
        }
        y += l.RowHeight;
    }
    for (std::size_t c = 0; c < t.Header.size(); ++c) cell(c, y, l.Widths[c], t.Header[c], CellAlignment(c));
    y += l.RowHeight;
    DrawRule(p, left, right, y);

    p.setFont(f.Plain);
    for (const std::vector<std::string> &row : t.Rows) {
        // Reset for each row, because the rule under the previous row changed the pen.
        p.setPen(kText);
        // Cells past the last laid-out column are not drawn.
        for (std::size_t c = 0; c < row.size() && c < l.Widths.size(); ++c) {
            cell(c, y, l.Widths[c], row[c], CellAlignment(c));
        }
        y += l.RowHeight;
        DrawRule(p, left, right, y);
    }
}

// The fields as "label: value" items, as many on a line as fit. Returns the height they take; draws
// them only when `p` is given.
double DrawFields(QPainter *p, QPointF at, double width, const std::vector<TReportField> &fields, const TFonts &f) {
    // The line height is the plain font's, even though values are bold.
    const double lineHeight = f.PlainMetrics.height();
    double x = 0;
    double y = 0;
    for (const TReportField &field : fields) {
        const QString label = Text(field.Label) + QStringLiteral(": ");
        const QString value = Text(field.Value);
        const double labelWidth = f.PlainMetrics.horizontalAdvance(label);
        const double itemWidth = labelWidth + f.BoldMetrics.horizontalAdvance(value);
        // An item moves to a new line only when something is already on this one. So an item wider
        // than the whole width sits alone on its line. Example: width 500, items 200 wide: they
        // land at x 0 and 228, and the third (456 + 200 > 500) starts the next line.
        if (x > 0 && x + itemWidth > width) {
            x = 0;
            y += lineHeight;
        }
        if (p != nullptr) {
            const double baseline = at.y() + y + f.PlainMetrics.ascent();
            p->setFont(f.Plain);
            p->setPen(kMuted);
            p->drawText(QPointF(at.x() + x, baseline), label);
            p->setFont(f.Bold);
            p->setPen(kText);
            p->drawText(QPointF(at.x() + x + labelWidth, baseline), value);
        }
        x += itemWidth + kFieldGap;
    }
    // Lines × line height, the same on the measuring pass as on the drawing pass, because
    // positions do not depend on `p`.
    return fields.empty() ? 0 : y + lineHeight;
}

// One part below the chart: a caption and what follows it.
struct TPart {
    QString Caption;
    double ContentHeight = 0;
    // Draws the content with its top-left at the point given; the caption is drawn by
    // PaintReportPage.
    std::function<void(QPainter &, QPointF)> Draw;
};

}  // namespace

void PaintReportPage(QPagedPaintDevice &device, const TReportPage &page, const QFont &font,
                     const TChartPainter &chart) {
    QPainter p;
    // A device that cannot be painted on raises an error before anything is laid out.
    if (!p.begin(&device)) throw Exception("Не удалось начать печать отчёта.");
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const TFonts f(font, &device);
    TPageFlow flow(device);
    const QRectF area = flow.Area();
    const double captionHeight = f.BoldMetrics.height() + kCaptionGap;

    // The parts below the chart, measured first: the chart takes the room they leave.
    std::vector<TPart> parts;
    // An empty table adds no part at all, caption included. Each lambda keeps the table's layout
    // by value and the fonts by reference, which stay alive until painting ends.
    for (const auto &[caption, table] :
         {std::pair{kStatisticsCaption, &page.Statistics}, std::pair{kLevelsCaption, &page.Levels}}) {
        if (table->Rows.empty()) continue;
        const TTableLayout l = LayOutTable(*table, f);
        parts.push_back({caption, l.Height(*table),
                         [&f, table, l](QPainter &painter, QPointF at) { DrawTable(painter, at, *table, l, f); }});
    }
    if (!page.Measure.empty()) {
        QStringList lines;
        for (const std::string &line : page.Measure) lines << Text(line);
        const QString text = lines.join(QLatin1Char('\n'));
        // boundingRect measures with the painter's current font, so the plain font is set before
        // measuring.
        p.setFont(f.Plain);
        // The text wraps at the area's width; the very tall rectangle only leaves its height
        // unbounded.
        const QRectF bounds = p.boundingRect(QRectF(0, 0, area.width(), 1e6), Qt::TextWordWrap, text);
        parts.push_back({kMeasureCaption, bounds.height(), [&f, text, area](QPainter &painter, QPointF at) {
                             painter.setFont(f.Plain);
                             painter.setPen(kText);
                             painter.drawText(QRectF(at.x(), at.y(), area.width(), area.height()), Qt::TextWordWrap,
                                              text);
                         }});
    }

    // The title, the program beside it, a rule and the fields.
    const double titleHeight = f.TitleMetrics.height();
    // The title's baseline sits one ascent below the area's top, so the text touches the top edge.
    const double titleBaseline = area.top() + f.TitleMetrics.ascent();
    const QString program = Text(page.Program);
    const double programWidth = f.PlainMetrics.horizontalAdvance(program);
    // A long name gives up its middle rather than run into the program's name.
    const QString title =
        f.TitleMetrics.elidedText(Text(page.Title), Qt::ElideMiddle, area.width() - programWidth - kFieldGap);
    p.setFont(f.Title);
    p.setPen(kText);
    p.drawText(QPointF(area.left(), titleBaseline), title);
    p.setFont(f.Plain);
    p.setPen(kMuted);
    // The program's name is right-aligned on the same baseline as the title.
    p.drawText(QPointF(area.right() - programWidth, titleBaseline), program);
    flow.Advance(titleHeight + kCaptionGap);
    DrawRule(p, area.left(), area.right(), flow.Y());
    flow.Advance(kCaptionGap);
    // Measured with no painter; the drawing call below it lays the fields out the same way.
    const double fieldsHeight = DrawFields(nullptr, QPointF(), area.width(), page.Fields, f);
    DrawFields(&p, QPointF(area.left(), flow.Y()), area.width(), page.Fields, f);
    flow.Advance(fieldsHeight + kBlockGap);

    double below = 0;
    // Each part needs a gap, its caption and its content.
    for (const TPart &part : parts) below += kBlockGap + captionHeight + part.ContentHeight;
    // Example: an area 700 high, the chart's top at 120 and 300 needed below leave 280, which is
    // less than 0.45 × 700 = 315, so the chart takes 315. The later parts then move on to a next
    // page through Reserve. The floor keeps whole pixels for the integer chart size.
    const double chartHeight =
        std::floor(std::max(area.bottom() - flow.Y() - below, kReportLeastChartShare * area.height()));
    const QSize chartSize(static_cast<int>(std::floor(area.width())), static_cast<int>(chartHeight));
    // Starts a new page when the header and fields leave less room than the chart needs.
    flow.Reserve(chartHeight);
    // The chart paints from the origin into `size`; translating and clipping put it at the flow's
    // place, and restore undoes both for the parts.
    p.save();
    p.translate(area.left(), flow.Y());
    p.setClipRect(QRect(QPoint(), chartSize));
    chart(p, chartSize);
    p.restore();
    flow.Advance(chartHeight);

    for (const TPart &part : parts) {
        flow.Advance(kBlockGap);
        // The caption and its content are reserved together, so a caption is not left alone at the
        // bottom of a page. When a new page starts, the gap just added is dropped, since FY goes
        // back to the top.
        flow.Reserve(captionHeight + part.ContentHeight);
        p.setFont(f.Bold);
        p.setPen(kText);
        p.drawText(QPointF(area.left(), flow.Y() + f.BoldMetrics.ascent()), part.Caption);
        flow.Advance(captionHeight);
        part.Draw(p, QPointF(area.left(), flow.Y()));
        flow.Advance(part.ContentHeight);
    }
    p.end();
}

TReportPage ReportPageOf(const TMainFrm &window) {
    const TViewModel &m = window.FView.Model();
    TReportInput in;
    in.ProgramName = ProgramName().toStdString();
    in.FileName = RecordName(window.FFileName).toStdString();
    in.Record = window.JEXData.get();
    in.ViewMin = m.Time.ViewMin;
    in.ViewMax = m.Time.ViewMax;
    for (int k = 0; k < TViewModel::kChannels; ++k) {
        // Channel indices count from 0 up to kChannels - 1, and only visible channels are listed.
        if (m.FChannels.GetItem(k).Visible) in.Channels.push_back(k);
    }
    // The level lines the chart draws (or would draw, over the histogram).
    for (int i = 0; i < window.FViziers->GetCount(); ++i) {
        const TVizier &v = window.FViziers->GetItem(i);
        // Only active lines are reported, with the channel taken one lower, to count from zero
        // like `k` above.
        if (v.LineActive()) in.Levels.push_back({v.Channel() - 1, v.FValue});
    }
    in.Measure = window.FView.MeasureCursors();
    in.MeasureChannel = window.FView.MeasureChannel();
    in.DecimalSeparator = LocaleDecimalSeparator();
    return MakeReportPage(in, m.Stats());
}

// The channel chart's DPI is used even in histogram mode.
int ReportResolution(const TMainFrm &window) { return window.ChannelChart->logicalDpiY(); }

void PaintReport(TMainFrm &window, QPagedPaintDevice &device) {
    const TTheme paper = LightTheme();
    // Read once; the lambda captures it and the window by reference while PaintReportPage calls
    // it.
    const bool histogram = window.FView.Model().ViewMode == TViMo::vmHist;
    PaintReportPage(device, ReportPageOf(window), window.ChannelChart->font(), [&](QPainter &p, QSize size) {
        if (histogram) {
            window.HistogramChart->PaintAt(p, size, paper);
        } else {
            window.ChannelChart->PaintAt(p, size, paper);
        }
    });
}

void PrintReport(TMainFrm &window, TUserDialogs &dialogs) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(RecordName(window.FFileName));
    // A cancelled dialog prints nothing.
    if (!dialogs.ExecutePrint(&window, printer)) return;
    // Set after the dialog, so whatever the dialog chose, the report is painted at the chart's
    // resolution.
    printer.setResolution(ReportResolution(window));
    PaintReport(window, printer);
}

void SaveReportPdf(TMainFrm &window, const TFileName &fileName) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(ReportResolution(window));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                                      QPageLayout::Millimeter));
        pdf.setTitle(RecordName(window.FFileName));
        // For example, "Name V1.2" from the program's name and version string.
        pdf.setCreator(ProgramName() + QStringLiteral(" V") + GetApplicationVersionString());
        PaintReport(window, pdf);
    }
    // If painting throws, this line is never reached and the file on disk is left as it was.
    WriteFileAtomic(fileName, std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
}

}  // namespace velinta
