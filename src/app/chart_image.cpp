/*
 * Turns the window's central widget into PNG or SVG bytes and writes them to a file chosen by its
 * extension. SaveChartImage picks the format with ImageFormatOf and throws before any painting
 * when the extension is neither. It then has the widgets paint ChartView into an in-memory buffer
 * and hands the whole buffer to WriteFileAtomic. Both encoders share kRenderFlags, so the window
 * background and every child widget are painted in either format.
 */
#include "app/chart_image.h"

#include <cstdint>
#include <span>
#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

#include "app/main_frm.h"
#include "core/common/errors.h"
#include "core/common/memory_stream.h"

namespace velinta {

namespace {

// The background and the children together, so the file shows the view as the window does; without
// DrawChildren only the view's own painting would appear.
constexpr QWidget::RenderFlags kRenderFlags = QWidget::DrawWindowBackground | QWidget::DrawChildren;

QByteArray PngOf(QWidget &view, double pixelRatio) {
    // The image is the widget size scaled by pixelRatio and rounded: a 400×300 widget at 2.0 gives
    // an 800×600 image.
    QImage image((QSizeF(view.size()) * pixelRatio).toSize(), QImage::Format_RGB32);
    // The widgets paint in their own pixels; the painter scales them to the image's, so that
    // text and lines are drawn at the image's resolution rather than enlarged afterwards.
    image.setDevicePixelRatio(pixelRatio);
    // Filled first because a new QImage holds no defined pixels; the window colour remains
    // wherever no widget paints.
    image.fill(view.palette().window().color());
    view.render(&image, QPoint(), QRegion(), kRenderFlags);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A failed encode throws with the writer's own reason, before anything reaches the file.
    if (!writer.write(image)) throw EFileError("Не удалось записать PNG: " + writer.errorString().toStdString());
    return bytes;
}

// The SVG carries no pixel ratio: its size and view box both equal the widget size in widget
// pixels.
QByteArray SvgOf(QWidget &view) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(view.size());
    svg.setViewBox(QRect(QPoint(), view.size()));
    // Point sizes of the fonts become the same pixel sizes as on the screen.
    svg.setResolution(view.logicalDpiX());
    // The title comes from the top-level window, not from the view.
    svg.setTitle(view.window()->windowTitle());
    QPainter painter(&svg);
    view.render(&painter, QPoint(), QRegion(), kRenderFlags);
    // Ended before the bytes are returned, so the generator has finished writing the SVG into the
    // buffer.
    painter.end();
    return bytes;
}

}  // namespace

// Compares the tail of the name with the extension, lowering ASCII capitals only, so "chart.PNG"
// and "chart.Png" are both Png, while a name shorter than the extension, such as "png", gives
// nothing.
std::optional<TImageFormat> ImageFormatOf(const TFileName &fileName) {
    const auto endsWith = [&fileName](std::string_view extension) {
        if (fileName.size() < extension.size()) return false;
        for (std::size_t i = 0; i < extension.size(); ++i) {
            const char c = fileName[fileName.size() - extension.size() + i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i]) return false;
        }
        return true;
    };
    if (endsWith(".png")) return TImageFormat::Png;
    if (endsWith(".svg")) return TImageFormat::Svg;
    return std::nullopt;
}

// The central widget is dereferenced unchecked; the window must have one set.
QWidget &ChartView(TMainFrm &window) { return *window.centralWidget(); }

void SaveChartImage(TMainFrm &window, const TFileName &fileName, double pixelRatio) {
    const std::optional<TImageFormat> format = ImageFormatOf(fileName);
    if (!format) {
        throw EFileError("Изображение сохраняется в файл .png или .svg, а не \"" + DisplayName(fileName).toStdString() +
                         "\".");
    }
    QWidget &view = ChartView(window);
    // Exactly one encoder runs, and pixelRatio matters only for PNG.
    const QByteArray bytes = *format == TImageFormat::Png ? PngOf(view, pixelRatio) : SvgOf(view);
    // The image is fully encoded in memory first, so a failure while encoding never reaches the
    // file.
    WriteFileAtomic(fileName, std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
}

}  // namespace velinta
