// Files reach the window by a drop and by "Недавние файлы", both as "Открыть..." would open them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/main_frm.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"
#include "core/settings/settings.h"

namespace velinta {
namespace {

using test::TFakeDialogs;

// Each case starts without settings: neither in the current folder nor in the config folder.
void RemoveSettings() {
    QFile::remove(QStringLiteral("TALWENKO.ini"));
    QFile::remove(QString::fromStdString(SettingsFileName()));
}

class FilesReachTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        RemoveSettings();
        for (const char *name : {"a.jex", "b.jex"}) {
            test::WriteJex(Path(name).toStdString(), {100, 200, 300}, {1, 2, 3}, name[0] == 'a' ? 0x24 : 0x25);
        }
        window = NewWindow();
    }
    void TearDown() override {
        if (window) window->JEXData->Modified = false;
        window.reset();
        RemoveSettings();
    }
    std::unique_ptr<TMainFrm> NewWindow() {
        auto d = std::make_unique<TFakeDialogs>();
        dialogs = d.get();
        return std::make_unique<TMainFrm>(std::move(d));
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList RecentTexts() const {
        // The menu fills itself when it opens.
        emit window->MenuRecent->aboutToShow();
        QStringList out;
        for (QAction *a : window->MenuRecent->actions()) out << a->text();
        return out;
    }
    void Drop(const QStringList &files) {
        QList<QUrl> urls;
        for (const QString &f : files) urls << QUrl::fromLocalFile(f);
        DropUrls(urls);
    }
    void DropUrls(const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QTest::qWait(50);
    }

    QTemporaryDir dir;
    TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
};

TEST_F(FilesReachTheWindow, ADropOpensTheFirstFileAndSaysSoForSeveral) {
    Drop({Path("a.jex")});
    EXPECT_EQ(window->JEXData->po.size(), 3u);
    EXPECT_TRUE(window->StatusBar->currentMessage().isEmpty());

    Drop({Path("b.jex"), Path("a.jex")});
    EXPECT_EQ(DecodeDateTime(window->JEXData->Date).day, 25);
    EXPECT_TRUE(
        window->StatusBar->currentMessage().startsWith(QStringLiteral("Открыт первый из 2 перетащенных файлов")))
        << window->StatusBar->currentMessage().toStdString();
}

// A dropped file whose name is no UTF-8 arrives as its URL's percent-encoded bytes, and those bytes
// are what is opened and kept in "Недавние файлы".
TEST_F(FilesReachTheWindow, ADroppedFileWhoseNameIsNoTextOpens) {
    const std::string name = dir.path().toStdString() + "/bad\xff\xfename.jex";
    {
        std::ifstream in(Path("a.jex").toStdString(), std::ios::binary);
        std::ofstream(name, std::ios::binary) << in.rdbuf();
    }
    DropUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(name).toPercentEncoding("/"))});
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join('\n').toStdString();
    EXPECT_EQ(window->JEXData->po.size(), 3u);
    ASSERT_FALSE(window->FSettings.RecentFiles.empty());
    EXPECT_EQ(window->FSettings.RecentFiles.front(), name);
    // The Qt folder around it cannot remove a name that is no text.
    std::filesystem::remove(name);
}

TEST_F(FilesReachTheWindow, ADropAsksAboutUnsavedChangesFirst) {
    window->TakeOverRecord(test::UnsavedDownload());
    dialogs->Answers = {TSaveAnswer::Cancel};
    Drop({Path("a.jex")});
    EXPECT_EQ(dialogs->QuestionsAsked, 1);
    EXPECT_TRUE(window->JEXData->Modified);
    EXPECT_EQ(window->JEXData->po.size(), 10u);
}

TEST_F(FilesReachTheWindow, RecentFilesSurviveARestartAndAGoneFileLeavesTheList) {
    EXPECT_FALSE(window->MenuRecent->menuAction()->isEnabled());
    ASSERT_TRUE(window->OpenFile(Path("a.jex")));
    ASSERT_TRUE(window->OpenFile(Path("b.jex")));
    EXPECT_EQ(RecentTexts(), (QStringList{Path("b.jex"), Path("a.jex")}));

    // Closing saves the settings; the next window reads the list back.
    window->close();
    window = NewWindow();
    EXPECT_TRUE(window->MenuRecent->menuAction()->isEnabled());
    EXPECT_EQ(RecentTexts(), (QStringList{Path("b.jex"), Path("a.jex")}));

    // Picking one opens it.
    RecentTexts();
    window->MenuRecent->actions().at(1)->trigger();
    QTest::qWait(50);
    EXPECT_EQ(DecodeDateTime(window->JEXData->Date).day, 24);
    EXPECT_EQ(RecentTexts(), (QStringList{Path("a.jex"), Path("b.jex")}));

    // A file that is gone is taken off the list with a note.
    ASSERT_TRUE(QFile::remove(Path("b.jex")));
    window->MenuRecent->actions().at(1)->trigger();
    QTest::qWait(50);
    EXPECT_EQ(RecentTexts(), QStringList{Path("a.jex")});
    EXPECT_TRUE(window->StatusBar->currentMessage().contains(Path("b.jex")));
    EXPECT_TRUE(dialogs->Errors.isEmpty());
}

}  // namespace
}  // namespace velinta
