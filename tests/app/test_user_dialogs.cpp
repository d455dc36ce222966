// The real dialogs the window asks through: message boxes titled with the program's name, file
// dialogs that open large enough for their columns and keep the size the user gave them.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "app/user_dialogs.h"

namespace velinta {
namespace {

// Runs `look` on the modal window once it is up (then closes it), while `open` shows it.
template <class Window>
void WhileShown(const std::function<void()> &open, const std::function<void(Window &)> &look) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        seen = true;
        look(*w);
        w->reject();
    });
    open();
    EXPECT_TRUE(seen);
}

TEST(UserDialogs, MessageBoxesCarryTheProgramsName) {
    TQtUserDialogs dialogs;
    QString question;
    WhileShown<QMessageBox>([&] { dialogs.AskSaveChanges(nullptr); },
                            [&](QMessageBox &box) { question = box.windowTitle(); });
    EXPECT_EQ(question, QStringLiteral("Велинта"));
    QString error;
    WhileShown<QMessageBox>([&] { dialogs.ShowError(nullptr, QStringLiteral("Ошибка открытия файла")); },
                            [&](QMessageBox &box) { error = box.windowTitle(); });
    EXPECT_EQ(error, QStringLiteral("Велинта"));
}

TEST(UserDialogs, FileDialogSize) {
    struct Case {
        QSize last, screen, expected;
    };
    const Case cases[] = {
        {QSize(), QSize(1920, 1080), QSize(800, 520)},              // first one of the run
        {QSize(636, 412), QSize(1920, 1080), QSize(800, 520)},      // never squeezed below the columns
        {QSize(1200, 900), QSize(1920, 1080), QSize(1200, 900)},    // the user's size stays
        {QSize(700, 900), QSize(1920, 1080), QSize(800, 900)},      // each side on its own
        {QSize(2500, 1500), QSize(1920, 1080), QSize(1920, 1080)},  // a smaller screen since
        {QSize(), QSize(640, 480), QSize(640, 480)},                // a screen smaller than the least size
    };
    for (const Case &c : cases) EXPECT_EQ(FileDialogSize(c.last, c.screen), c.expected) << c.last.width();
}

TEST(UserDialogs, FileDialogsOpenLargeAndKeepTheSizeTheUserGaveThem) {
    TQtUserDialogs dialogs;
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    const TFileDialogSetup setup{QStringLiteral("CSV (*.csv);;Все файлы (*)"), QStringLiteral("csv"), QString()};
    QSize opened;
    const QSize chosen = QSize(810, 560).boundedTo(screen);
    WhileShown<QFileDialog>([&] { dialogs.ExecuteOpen(nullptr, setup); },
                            [&](QFileDialog &d) {
                                opened = d.size();
                                d.resize(chosen);
                            });
    EXPECT_EQ(opened, kFileDialogLeast.boundedTo(screen));
    // The next one, open or save, comes back at the size the last one was left at.
    WhileShown<QFileDialog>([&] { dialogs.ExecuteSave(nullptr, setup); }, [&](QFileDialog &d) { opened = d.size(); });
    EXPECT_EQ(opened, chosen.expandedTo(kFileDialogLeast).boundedTo(screen));
}

TEST(UserDialogs, FileDialogsStartInTheFolderTheyAreGiven) {
    TQtUserDialogs dialogs;
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    const TFileDialogSetup setup{QStringLiteral("CSV (*.csv);;Все файлы (*)"), QStringLiteral("csv"), start.path()};
    QString openedIn;
    WhileShown<QFileDialog>([&] { dialogs.ExecuteOpen(nullptr, setup); },
                            [&](QFileDialog &d) { openedIn = d.directory().absolutePath(); });
    EXPECT_EQ(openedIn, QDir(start.path()).absolutePath());
    WhileShown<QFileDialog>([&] { dialogs.ExecuteSave(nullptr, setup); },
                            [&](QFileDialog &d) { openedIn = d.directory().absolutePath(); });
    EXPECT_EQ(openedIn, QDir(start.path()).absolutePath());
}

}  // namespace
}  // namespace velinta
