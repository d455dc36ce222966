/*
 * Supplies Russian texts for Qt's standard buttons through a translator that looks them up in a
 * fixed table. It is installed together with Qt's own Russian translation when that loads. Qt asks
 * the most recently installed translator first, so the table wins for the buttons it lists and
 * every other text falls through.
 */
#include "app/qt_translation.h"

#include <cstring>

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velinta {

namespace {

struct TButtonText {
    const char *Context;
    const char *English;
    const char *Russian;
};

// The texts as Qt's themes ask for them: QPlatformTheme for every desktop, QGnomeTheme for a
// few buttons under GNOME-like desktops.
constexpr TButtonText kButtonTexts[] = {
    {"QPlatformTheme", "OK", "ОК"},
    {"QPlatformTheme", "Save", "Сохранить"},
    {"QPlatformTheme", "Save All", "Сохранить все"},
    {"QPlatformTheme", "Open", "Открыть"},
    {"QPlatformTheme", "&Yes", "&Да"},
    {"QPlatformTheme", "Yes to &All", "Да для &всех"},
    {"QPlatformTheme", "&No", "&Нет"},
    {"QPlatformTheme", "N&o to All", "Н&ет для всех"},
    {"QPlatformTheme", "Abort", "Прервать"},
    {"QPlatformTheme", "Retry", "Повторить"},
    {"QPlatformTheme", "Ignore", "Пропустить"},
    {"QPlatformTheme", "Close", "Закрыть"},
    {"QPlatformTheme", "Cancel", "Отмена"},
    {"QPlatformTheme", "Discard", "Не сохранять"},
    {"QPlatformTheme", "Help", "Справка"},
    {"QPlatformTheme", "Apply", "Применить"},
    {"QPlatformTheme", "Reset", "Сбросить"},
    {"QPlatformTheme", "Restore Defaults", "По умолчанию"},
    {"QGnomeTheme", "&OK", "&ОК"},
    {"QGnomeTheme", "&Save", "&Сохранить"},
    {"QGnomeTheme", "&Cancel", "&Отмена"},
    {"QGnomeTheme", "&Close", "&Закрыть"},
    {"QGnomeTheme", "Close without Saving", "Закрыть без сохранения"},
};

}  // namespace

// A match needs both the context and the English text to be equal byte for byte; the
// disambiguation and the count are ignored.
QString TStandardButtonTexts::translate(const char *context, const char *sourceText, const char *, int) const {
    if (context == nullptr || sourceText == nullptr) return {};
    for (const TButtonText &t : kButtonTexts) {
        if (std::strcmp(t.Context, context) == 0 && std::strcmp(t.English, sourceText) == 0) {
            return QString::fromUtf8(t.Russian);
        }
    }
    // A null text: the next translator is asked.
    return {};
}

bool InstallRussianQtTranslation(QCoreApplication &app) {
    // Parented to the application, so it is freed with it.
    auto *qt = new QTranslator(&app);
    // The file is looked for only in Qt's own translations folder.
    const bool loaded = qt->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded) {
        QCoreApplication::installTranslator(qt);
    } else {
        // A translator that failed to load is not installed.
        delete qt;
    }
    // Installed last, asked first.
    QCoreApplication::installTranslator(new TStandardButtonTexts(&app));
    return loaded;
}

}  // namespace velinta
