#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "core/analysis/exceedance.h"
#include "core/viewer/time_text.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace velinta {

class TExcursionModel;
class TViewController;
class TVizierList;

// "Выходы за уровни": for each shown channel and each of its viziers that is drawn, the time
// above and below the level over the whole record or the view, the number of excursions and
// the longest; below, the excursions of the selected row. Activating an excursion (double
// click, Enter) or "Показать самый долгий" asks for the view to show it (JumpRequested).
//
// Not modal, so that the chart can be looked at beside it. It reads the record, the shown
// channels, the viziers and the view from the controller when Refresh is called: the window
// calls it when the dialog is opened and after the shown channels, the record or the viziers
// change. A result over the view is not redone when the view moves ("Обновить" does that), so
// that a jump does not change the list it was picked from.
class TExceedanceDlg : public QDialog {
    Q_OBJECT
public:
    // Rows of SummaryTable: its columns.
    enum TSummaryColumn { scChannel, scLevel, scSide, scTime, scShare, scCount, scLongest, scColumnCount };

    TExceedanceDlg(const TViewController &view, const TVizierList &viziers, QWidget *parent = nullptr);
    ~TExceedanceDlg() override;

    // Computes afresh from what the controller shows now; keeps the selected row where it can.
    void Refresh();
    // The excursion `row` of the selected summary row, shown: emits JumpRequested.
    void JumpToExcursion(int row);
    // The longest excursion of the selected summary row, selected and shown.
    void JumpToLongest();

    QComboBox *RangeBox = nullptr;  // "Вся запись", "Видимый участок"
    QPushButton *RefreshButton = nullptr;
    QLabel *SpanLabel = nullptr;
    QLabel *EmptyLabel = nullptr;  // why the summary is empty
    QTableWidget *SummaryTable = nullptr;
    QLabel *ExcursionsLabel = nullptr;
    QTableView *ExcursionTable = nullptr;
    QPushButton *LongestButton = nullptr;
    QPushButton *CloseButton = nullptr;

signals:
    // Record times the view should show.
    void JumpRequested(double from, double to);

private:
    struct TSummaryRow {
        std::size_t Result;  // index into FResults
        bool Above;
    };

    void FillSummary();
    void ShowExcursionsOfSelectedRow();
    const TSideExcursions *SelectedSide() const;

    const TViewController &FView;
    const TVizierList &FViziers;
    TExcursionModel *FModel = nullptr;
    std::vector<TLevelLineResult> FResults;
    std::vector<TSummaryRow> FRows;
    std::vector<std::string> FChannelNames;  // of the lines' channels, by channel
    TTimeBase FTimeBase;
    double FSamplePeriodSeconds = 0;
};

}  // namespace velinta
