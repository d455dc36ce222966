#include "app/recent_files_menu.h"

#include <sys/stat.h>

#include <algorithm>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTimer>

#include "core/settings/settings.h"

namespace velinta {

TRecentFilesMenu::TRecentFilesMenu(QMenu *menu, std::vector<std::string> &files,
                                   std::function<void(const std::string &)> open,
                                   std::function<void(const std::string &)> missing)
    : QObject(menu), FMenu(menu), FFiles(files), FOpen(std::move(open)), FMissing(std::move(missing)) {
    connect(FMenu, &QMenu::aboutToShow, this, &TRecentFilesMenu::Fill);
    Fill();
}

void TRecentFilesMenu::Add(const std::string &fileName) {
    AddRecentFile(FFiles, fileName);
    Fill();
}

void TRecentFilesMenu::Fill() {
    FMenu->clear();
    for (const std::string &name : FFiles) {
        // The full path: two files of one name in different folders must be told apart.
        QString text = QFile::decodeName(QByteArray::fromStdString(name));
        auto *item = FMenu->addAction(text.replace(u'&', QStringLiteral("&&")));
        connect(item, &QAction::triggered, this, [this, name] {
            // From the event loop: opening may ask questions, and this menu is refilled meanwhile.
            QTimer::singleShot(0, this, [this, name] { Pick(name); });
        });
    }
    // An empty list has nothing to offer.
    FMenu->menuAction()->setEnabled(!FFiles.empty());
}

void TRecentFilesMenu::Pick(const std::string &fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        std::erase(FFiles, fileName);
        Fill();
        if (FMissing) FMissing(fileName);
        return;
    }
    if (FOpen) FOpen(fileName);
}

}  // namespace velinta
