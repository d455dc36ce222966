#pragma once

class QCoreApplication;

namespace velinta {

// Qt's own texts (message-box buttons, standard dialogs) in Russian, like
// every other text of the program, whatever the user's locale. Returns false
// when the translation is not installed (the texts then stay English).
bool InstallRussianQtTranslation(QCoreApplication &app);

}  // namespace velinta
