#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>

class QMenu;

namespace velinta {

// "Недавние файлы": the files opened or saved last, newest first, kept in the settings. The menu
// is filled afresh each time it opens, so it always shows the list as it is.
class TRecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // `files` is the settings' list (kept by the caller); `open` runs for a picked file that still
    // exists, `missing` for one that is gone (which has been taken off the list by then).
    TRecentFilesMenu(QMenu *menu, std::vector<std::string> &files, std::function<void(const std::string &)> open,
                     std::function<void(const std::string &)> missing);

    // Puts a file at the head of the list.
    void Add(const std::string &fileName);
    // Shows the list as it is now (after the settings were read, say).
    void Refresh() { Fill(); }
    QMenu *Menu() const { return FMenu; }

private:
    void Fill();
    void Pick(const std::string &fileName);

    QMenu *FMenu;
    std::vector<std::string> &FFiles;
    std::function<void(const std::string &)> FOpen;
    std::function<void(const std::string &)> FMissing;
};

}  // namespace velinta
