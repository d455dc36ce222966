#pragma once

#include <QDialog>

#include <array>

#include "core/settings/settings.h"

class QAction;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace velinta {

class TVizierSettingsFrm;

// The "Параметры" dialog: simplified drawing and the six viziers. It works on
// its own copy of the settings; the caller takes the copy back only when
// Execute returns true:
//
//   SaveToSettings();
//   SettingsFrm->SetSettings(FSettings);
//   if (SettingsFrm->Execute()) { SetSettings(SettingsFrm->Settings()); LoadFromSettings(); }
class TSettingsFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsFrm(QWidget *parent = nullptr);

    const TSettings &Settings() const { return FSettings; }
    void SetSettings(const TSettings &Value);

    // Shows the dialog modally; true when it was closed with "ОК". Whatever
    // closed it, the controls' state is in Settings() afterwards.
    bool Execute();

    void LoadFromSettings();
    void SaveToSettings();

    void OKActExecute();
    void CancelActExecute();

    QTabWidget *TabControl1;
    QWidget *TabItem2;  // "Общие"
    QWidget *TabItem1;  // "Визиры"
    QCheckBox *DownsamplingChk;
    QPushButton *Button1;
    QPushButton *Button2;
    QAction *OKAct;
    QAction *CancelAct;
    std::array<TVizierSettingsFrm *, TSettings::kVizierCount> Frames{};

private:
    void FormCreate();

    TSettings FSettings;
};

}  // namespace velinta
