// "Отчёт PDF..." and "Печать...": the page of the view as a PDF, read back with poppler's
// pdftotext, and the charts painted at a page's size without disturbing the window's.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>

#include "app/channel_chart.h"
#include "app/file_filters.h"
#include "app/histogram_chart.h"
#include "app/main_frm.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"
#include "core/viewer/theme.h"
#include "core/viewer/viziers.h"
#include "support/image_colours.h"
#include "support/pdf_tools.h"

namespace velinta {
namespace {

using test::CountColour;
using test::Opaque;

#define EXPECT_HAS(text, part) \
    EXPECT_NE((text).find(part), std::string::npos) << "no \"" << (part) << "\" in\n" << (text)

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto d = std::make_unique<test::TFakeDialogs>();
        dialogs = d.get();
        window = std::make_unique<TMainFrm>(std::move(d));
        window->show();
        QApplication::processEvents();
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // A JEX recording of a 12-bit sawtooth on channel 1 (100 V down to about -100 V) and a slow
    // ramp on channel 2, one sample a second from 09:15:30 on 24.12.2023, opened as a user would.
    void OpenRecording(const char *name) {
        std::vector<std::uint16_t> codes1;
        std::vector<std::uint8_t> codes2;
        for (int i = 0; i < 600; ++i) {
            codes1.push_back(static_cast<std::uint16_t>(i * 37 % 4096));
            codes2.push_back(static_cast<std::uint8_t>(i % 256));
        }
        test::WriteJex(Path(name).toStdString(), codes1, codes2);
        ASSERT_TRUE(window->OpenFile(Path(name)));
    }
    // The report "Отчёт PDF..." writes to `name`: its text, or "" when none was written.
    std::string WriteReport(const char *name) {
        dialogs->SaveName = Path(name);
        window->ReportAct->trigger();
        EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(QFile::exists(Path(name)));
        return test::PdfText(Path(name).toStdString());
    }

    QTemporaryDir dir;
    test::TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
};

TEST_F(ReportTest, ActionsInTheFileMenuOnlyForARecordWithSamples) {
    EXPECT_EQ(window->ReportAct->text(), QStringLiteral("Отчёт PDF..."));
    EXPECT_EQ(window->PrintAct->text(), QStringLiteral("Печать..."));
    EXPECT_EQ(window->PrintAct->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_P)});
    for (QAction *a : {window->ReportAct, window->PrintAct}) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_TRUE(window->MenuFile->actions().contains(a));
        // The start's empty record has nothing to report.
        EXPECT_FALSE(a->isEnabled());
    }
    OpenRecording("a.jex");
    EXPECT_TRUE(window->ReportAct->isEnabled());
    EXPECT_TRUE(window->PrintAct->isEnabled());
    // A record without samples takes them away again.
    auto empty = std::make_unique<TJEXData>();
    empty->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    window->TakeOverRecord(std::move(empty));
    EXPECT_FALSE(window->ReportAct->isEnabled());
    EXPECT_FALSE(window->PrintAct->isEnabled());
}

TEST_F(ReportTest, ReportPdfWritesThePageOfTheViewToTheFileNamed) {
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfimages) missing";
    OpenRecording("протокол.jex");
    window->Channel1ActExecute();
    const std::string text = WriteReport("отчёт.pdf");
    EXPECT_EQ(dialogs->SaveShown, 1);
    EXPECT_EQ(dialogs->LastSave.Filter, QtFileFilter(QStringLiteral("Документ PDF|*.pdf")));
    EXPECT_EQ(dialogs->LastSave.DefaultExt, QStringLiteral("pdf"));
    EXPECT_HAS(text, "протокол.jex");
    EXPECT_HAS(text, "Начало: 24.12.2023 09:15:30");
    EXPECT_HAS(text, "Длительность: 0:10:00");
    EXPECT_HAS(text, "Период отсчетов: 1 с");
    // The statistics of the one channel shown, as the window's row has them.
    EXPECT_HAS(text, "Статистика в интервале");
    const std::string max = window->Labels[3]->text().mid(5).toStdString();  // "max: 99.95"
    EXPECT_HAS(text, max);
    EXPECT_EQ(text.find("Us [В]"), std::string::npos) << "channel 2 is not shown";
    EXPECT_EQ(test::PdfImages(Path("отчёт.pdf").toStdString()), std::vector<std::string>{});
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("отчёт.pdf")))
        << window->statusBar()->currentMessage().toStdString();
}

TEST_F(ReportTest, ReportFollowsTheViewTheLevelLinesAndTheMeasuringCursors) {
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfimages) missing";
    OpenRecording("a.jex");
    // Ten minutes shown: the half of them from the start is the view.
    window->FView.ZoomRange(window->JEXData->da.front(), window->JEXData->da[299]);
    TVizier &level = window->FViziers->GetItem(0);
    level.SetValue(25);
    level.SetVisible(true);
    // "Визиры" on, whatever the settings said.
    if (!window->FViziers->FVisible) window->ViziersActExecute();
    window->MeasureActExecute();
    const std::string text = WriteReport("view.pdf");
    EXPECT_HAS(text, "Интервал: 24.12 09:15:30 – 24.12 09:20:29 (0:04:59)");
    EXPECT_HAS(text, "Отсчетов в интервале: 300 из 600");
    EXPECT_HAS(text, "Визиры: время за уровнями в интервале");
    EXPECT_HAS(text, "25.00 В");
    EXPECT_HAS(text, "Измерение");
    EXPECT_HAS(text, "A: 09:17:10");  // a third into the view
    EXPECT_HAS(text, "Между A и B отсчетов:");
    // The time axis of the line chart; the histogram has none.
    EXPECT_HAS(text, "09:16:00");
    window->Channel1ActExecute();
    window->HistogramActExecute();
    const std::string histogram = WriteReport("histogram.pdf");
    EXPECT_EQ(histogram.find("09:16:00"), std::string::npos) << histogram;
    EXPECT_HAS(histogram, "Статистика в интервале");
}

TEST_F(ReportTest, ReportIntoAMissingFolderShowsTheErrorAndCancelWritesNothing) {
    OpenRecording("a.jex");
    dialogs->SaveName.reset();
    window->ReportAct->trigger();
    EXPECT_EQ(dialogs->SaveShown, 1);
    EXPECT_TRUE(dialogs->Errors.isEmpty());

    dialogs->SaveName = Path("no-such-folder/r.pdf");
    window->ReportAct->trigger();
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_TRUE(dialogs->Errors[0].contains(QStringLiteral("r.pdf"))) << dialogs->Errors[0].toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("a.jex")});
}

TEST_F(ReportTest, PrintGoesToThePrinterTheDialogChose) {
    OpenRecording("печать.jex");
    const QString out = Path("printed.pdf");
    dialogs->OnPrint = [](QPrinter &) { return false; };
    window->PrintAct->trigger();
    EXPECT_EQ(dialogs->PrintShown, 1);
    EXPECT_FALSE(QFile::exists(out));

    // A printer that writes a PDF file stands for the one picked in the dialog.
    dialogs->OnPrint = [&out](QPrinter &printer) {
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFileName(out);
        return true;
    };
    window->PrintAct->trigger();
    EXPECT_EQ(dialogs->PrintShown, 2);
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QFile::exists(out));
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfimages) missing";
    const std::string text = test::PdfText(out.toStdString());
    EXPECT_HAS(text, "печать.jex");
    EXPECT_HAS(text, "Статистика в интервале");
}

// The charts paint at a page's size in the colours given, and the window's charts keep their size,
// level of detail and colours.
TEST_F(ReportTest, ChartsPaintAtAnySizeInThePapersColoursAndLeaveTheWindowsAsTheyWere) {
    OpenRecording("a.jex");
    window->SetTheme("dark");
    const TTheme paper = LightTheme();
    const TViewModel &model = window->FView.Model();
    const TTheme dark = window->ChannelChart->Colors();
    ASSERT_NE(Opaque(dark.Panel), Opaque(paper.Panel));

    const QSize page(1000, 420);
    for (bool histogram : {false, true}) {
        SCOPED_TRACE(histogram ? "histogram" : "channels");
        if (histogram) {
            window->Channel1ActExecute();
            window->HistogramActExecute();
        }
        const QSize own(model.ChartWidth(), model.ChartHeight());
        ASSERT_NE(own, page);
        const int level = model.ActiveLevel(0);
        QImage image(page, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        if (histogram) {
            window->HistogramChart->PaintAt(p, page, paper);
        } else {
            window->ChannelChart->PaintAt(p, page, paper);
        }
        p.end();
        // The whole page's rectangle in the paper's colours, channel 1 drawn inside the plot.
        EXPECT_EQ(CountColour(image, qRgb(255, 0, 255), image.rect()), 0);
        EXPECT_EQ(image.pixel(2, 2), Opaque(paper.Panel));
        EXPECT_EQ(image.pixel(page.width() - 3, page.height() - 3), Opaque(paper.Panel));
        const QRect plot = histogram
                               ? THistogramChart::PlotRectIn(page).toRect()
                               : QRect(TViewModel::kPlotMarginLeft, TViewModel::kPlotMarginTop,
                                       page.width() - TViewModel::kPlotMarginLeft - TViewModel::kPlotMarginRight,
                                       page.height() - TViewModel::kPlotMarginTop - TViewModel::kPlotMarginBottom);
        EXPECT_GT(CountColour(image, Opaque(paper.Series[0]), plot), 100);

        EXPECT_EQ(QSize(model.ChartWidth(), model.ChartHeight()), own);
        EXPECT_EQ(model.ActiveLevel(0), level);
        EXPECT_EQ(Opaque(window->ChannelChart->Colors().Panel), Opaque(dark.Panel));
        EXPECT_EQ(Opaque(window->HistogramChart->Colors().Panel), Opaque(dark.Panel));
    }
}

}  // namespace
}  // namespace velinta
