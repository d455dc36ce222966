#include "app/file_name.h"

#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QUrl>

namespace velinta {

TFileName FileNameOf(const QString &text) { return QFile::encodeName(text).toStdString(); }

QString DisplayName(const TFileName &name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::optional<TFileName> LocalFileOf(const QUrl &url) {
    if (!url.isLocalFile()) return std::nullopt;
    // The encoded path keeps every byte as %XX; toLocalFile() would decode it as UTF-8.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

TFileName RawArgument(int argc, char *argv[], const QString &text) {
    for (int i = argc - 1; i > 0; --i) {
        const char *arg = argv[i];
        if (QString::fromLocal8Bit(arg) == text) return arg;
        // "--screenshot=x.png": the value after the first '='.
        if (arg[0] == '-') {
            if (const char *eq = std::strchr(arg, '='); eq != nullptr && QString::fromLocal8Bit(eq + 1) == text) {
                return eq + 1;
            }
        }
    }
    return FileNameOf(text);
}

}  // namespace velinta
