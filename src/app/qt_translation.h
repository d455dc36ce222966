#pragma once

#include <QTranslator>

class QCoreApplication;

namespace velinta {

// Qt's standard buttons in Russian whatever else is installed: Qt's own Russian translation
// leaves "OK" in Latin letters beside "Да" and "Отмена", and a system without that translation
// would show every button in English. Asked before Qt's translation, it answers only for the
// standard buttons (of Qt's generic and GNOME themes) and leaves every other text to it.
class TStandardButtonTexts : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Qt's own texts (message-box buttons, standard dialogs) in Russian, like every other text of
// the program, whatever the user's locale. The standard buttons are Russian in any case; the
// rest of Qt's texts need Qt's translation (qt6-translations-l10n): false when it is not
// installed, and those texts then stay English.
bool InstallRussianQtTranslation(QCoreApplication &app);

}  // namespace velinta
