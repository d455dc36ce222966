#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QDateTime>

#include "app/operation_dialog.h"

#include "core/protocol/kvr_program.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace velinta {

// The KVR program dialog. Its choices persist from one opening to the next; the program flow
// sets its texts and handlers before each use.
class TForm5 : public TOperationDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    // The date and time fields show `Now`.
    void SetStart(const QDateTime &Now);
    // The program the controls describe.
    TKVRProgramChoice ReadProgram() const;

    // The button of each range and period.
    QRadioButton *RangeButton(TADCRange range) const;
    QRadioButton *PeriodButton(TADCPeriod period) const;

    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    // "Фиксированные" lets the voltage buttons count; the automatic range is RangeButton(arAuto).
    QRadioButton *AutoRangeButton, *FixedRangeButton;
    // One per entry of kADCRanges and kADCPeriods, in their order.
    std::vector<QRadioButton *> RangeButtons, PeriodButtons;
    QRadioButton *OneChannelButton, *TwoChannelsButton;
    QRadioButton *ManualStartButton, *StartByDateButton;
    QDateEdit *DateEdit1;
    QTimeEdit *TimeEdit1;
    QCheckBox *CheckBox1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    std::function<void()> OnOKClick;
    std::function<void()> OnCancelClick;
};

}  // namespace velinta
