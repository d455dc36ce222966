#pragma once

#include <cstdint>
#include <functional>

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
    TKVRProgram ReadProgram() const;

    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6;
    QRadioButton *RadioButton7, *RadioButton8, *RadioButton9, *RadioButton10, *RadioButton11, *RadioButton12;
    QRadioButton *RadioButton13, *RadioButton14, *RadioButton15, *RadioButton16;
    QRadioButton *RadioButton17, *RadioButton18, *RadioButton19, *RadioButton20;
    QDateEdit *DateEdit1;
    QTimeEdit *TimeEdit1;
    QCheckBox *CheckBox1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    std::function<void()> OnOKClick;
    std::function<void()> OnCancelClick;
};

}  // namespace velinta
