// Loading a recording: the window named on the command line shows itself before the load, and
// every load runs under the wait cursor, which is back to normal before an error box appears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>

#include "app/channel_chart.h"
#include "app/main_frm.h"
#include "app/startup_open.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

using test::TFakeDialogs;

// The cursor the program shows over its windows right now: the override's, if any.
std::optional<Qt::CursorShape> OverrideShape() {
    const QCursor *c = QGuiApplication::overrideCursor();
    return c != nullptr ? std::optional(c->shape()) : std::nullopt;
}

class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// A main window that notes, as a record is handed over, how often the chart has painted and
// which cursor is up.
class TWatchedWindow : public TMainFrm {
public:
    using TMainFrm::TMainFrm;
    PaintCounter Counter;
    int PaintsAtHandOver = -1;
    std::optional<Qt::CursorShape> CursorAtHandOver;
    int HandOvers = 0;

    void TakeOverRecord(std::unique_ptr<TJEXData> record) override {
        ++HandOvers;
        PaintsAtHandOver = Counter.Paints;
        CursorAtHandOver = OverrideShape();
        TMainFrm::TakeOverRecord(std::move(record));
    }
};

class BusyLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto d = std::make_unique<TFakeDialogs>();
        dialogs = d.get();
        window = std::make_unique<TWatchedWindow>(std::move(d));
        window->ChannelChart->installEventFilter(&window->Counter);
        test::WriteJex(Path("good.jex"), {100, 200, 300, 400}, {10, 20, 30, 40});
    }
    std::string Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    QTemporaryDir dir;
    TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TWatchedWindow> window;
};

TEST_F(BusyLoad, AFileNamedAtStartLoadsOnceTheWindowHasPainted) {
    new TOpenAfterFirstPaint(*window, Path("good.jex"));
    QApplication::processEvents();
    EXPECT_EQ(window->HandOvers, 0) << "loaded before the window was even shown";
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->HandOvers == 1; }, 5000));
    EXPECT_GE(window->PaintsAtHandOver, 1);
    EXPECT_EQ(window->CursorAtHandOver, Qt::WaitCursor);
    EXPECT_EQ(window->JEXData->po.size(), 4u);
    EXPECT_EQ(OverrideShape(), std::nullopt);
    // Later paints open nothing more.
    window->ChannelChart->repaint();
    QApplication::processEvents();
    EXPECT_EQ(window->HandOvers, 1);
}

TEST_F(BusyLoad, OpenCommandLoadsUnderTheWaitCursor) {
    dialogs->OpenName = QString::fromStdString(Path("good.jex"));
    window->OpenAct->trigger();
    EXPECT_EQ(window->HandOvers, 1);
    EXPECT_EQ(window->CursorAtHandOver, Qt::WaitCursor);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(BusyLoad, TheErrorBoxOfAFailedLoadComesWithTheUsualCursor) {
    std::optional<Qt::CursorShape> atError = Qt::BusyCursor;
    dialogs->OnError = [&](const QString &) { atError = OverrideShape(); };
    EXPECT_FALSE(window->OpenFile(QString::fromStdString(Path("no-such-file.jex"))));
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_EQ(atError, std::nullopt);
    EXPECT_EQ(window->HandOvers, 0);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

}  // namespace
}  // namespace velinta
