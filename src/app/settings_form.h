#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings.h"

class QAction;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace velinta {

class TUserDialogs;
class TVizierSettingsFrm;

// The "Параметры" dialog: simplified drawing and the six viziers. It works on
// its own copy of the settings; the caller takes the copy back only when
// Execute returns true:
//
//   SaveToSettings();
//   SettingsFrm->SetSettings(FSettings);
//   if (SettingsFrm->Execute()) { SetSettings(SettingsFrm->Settings()); LoadFromSettings(); }
//
// "ОК" with a vizier level that is not a number names the field and keeps the
// dialog open.
class TSettingsFrm : public QDialog {
    Q_OBJECT
public:
    // `dialogs` (not owned) shows the refusal of a level; the real message
    // boxes when none is given.
    explicit TSettingsFrm(QWidget *parent = nullptr, TUserDialogs *dialogs = nullptr);
    ~TSettingsFrm() override;

    const TSettings &Settings() const { return FSettings; }
    void SetSettings(const TSettings &Value);

    // Shows the dialog modally; true when it was closed with "ОК". Whatever
    // closed it, the controls' state is in Settings() afterwards.
    bool Execute();

    void LoadFromSettings();
    void SaveToSettings();
    // The names of the shown record's channels, for the vizier rows; a
    // missing or empty name shows as "Канал N".
    void SetChannelNames(const std::vector<std::string> &names);

    void OKActExecute();
    void CancelActExecute();

    QTabWidget *Tabs;
    QWidget *GeneralTab;  // "Общие"
    QWidget *ViziersTab;  // "Визиры"
    QCheckBox *DownsamplingChk;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QAction *OKAct;
    QAction *CancelAct;
    std::array<TVizierSettingsFrm *, TSettings::kVizierCount> Frames{};

private:
    void FormCreate();

    TSettings FSettings;
    std::unique_ptr<TUserDialogs> FOwnDialogs;
    TUserDialogs *FDialogs;
};

// The refusal of a level: "Визир 3: не число «12.7.5»" (vizier numbered from 1).
QString VizierValueError(int vizier, const QString &typed);

}  // namespace velinta
