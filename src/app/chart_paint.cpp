/*
 * Formats an axis label with the default locale's decimal point and group separator.
 */
#include "app/chart_paint.h"

#include <QLocale>

#include "core/viewer/axis_ticks.h"

namespace velinta {

QString AxisValueText(double value) {
    const QLocale locale;
    return QString::fromStdString(
        FormatAxisValue(value, locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()));
}

}  // namespace velinta
