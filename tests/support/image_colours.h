#pragma once

// Reading the colours of a rendered chart back.

#include <cstdint>

#include <QImage>
#include <QRect>
#include <QRgb>

namespace velinta::test {

// A theme's ARGB value as a fully opaque pixel.
inline QRgb Opaque(std::uint32_t argb) { return argb | 0xFF000000u; }

// Pixels of exactly `colour` inside `area`.
inline int CountColour(const QImage &image, QRgb colour, QRect area) {
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
    }
    return n;
}

}  // namespace velinta::test
