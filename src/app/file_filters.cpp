/*
 * Converts "desc|patterns|desc|patterns" pairs into Qt's "desc (patterns);;…" form; an unpaired
 * trailing part is dropped.
 */
#include "app/file_filters.h"

#include <QStringList>

namespace velinta {

QString QtFileFilter(const QString &delphiFilter) {
    const QStringList parts = delphiFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps over pairs; "*.*" becomes "*" so names without an extension also match.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace velinta
