#include "app/window_caption.h"

namespace velinta {

namespace {

const QString kUnnamedRecord = QStringLiteral("Новая запись");
const QString kSeparator = QStringLiteral(" — ");
const QString kModifiedMark = QStringLiteral("*");

// Qt reads "[*]" in a window title as the place of its own modified mark and drops it; a file
// may well be called "a[*].jex". Doubled, it shows as written.
QString TitleText(QString text) { return text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")); }

}  // namespace

QString RecordName(const TFileName &fileName) {
    if (fileName.empty()) return kUnnamedRecord;
    const std::size_t slash = fileName.rfind('/');
    return DisplayName(slash == TFileName::npos ? fileName : fileName.substr(slash + 1));
}

QString WindowCaption(const QString &programAndVersion, const TFileName &fileName, bool modified) {
    if (fileName.empty() && !modified) return programAndVersion;
    return programAndVersion + kSeparator + (modified ? kModifiedMark : QString()) + TitleText(RecordName(fileName));
}

}  // namespace velinta
