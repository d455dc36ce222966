#pragma once

#include <QDialog>

#include "core/data/csv_export.h"
#include "core/settings/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace velinta {

// What "Экспорт..." writes besides the values, as the user chose it last.
struct TExportChoice {
    bool Header = false;
    TCsvTime Time = TCsvTime::None;
    bool ViewOnly = false;  // the samples in view, not the whole record
    bool operator==(const TExportChoice &) const = default;
};

// The choice kept in the settings ([Export]); an unknown text there reads as the default.
TExportChoice ExportChoiceOf(const TSettings &settings);
void StoreExportChoice(const TExportChoice &choice, TSettings &settings);

// The export's options for the samples from `viewMin` to `viewMax` (record times) of a record
// whose first sample is at `firstTime`: the range is given only for ViewOnly.
TCsvOptions CsvOptionsOf(const TExportChoice &choice, double firstTime, double viewMin, double viewMax);

// "Параметры экспорта CSV": the header line, the time column and the samples, asked after the
// file name as spreadsheets ask for their text export's options. A record without a start date
// has no clock times: that choice is not offered for it, and seconds stand in for it.
class TExportDlg : public QDialog {
    Q_OBJECT
public:
    explicit TExportDlg(QWidget *parent = nullptr);

    // Shows `choice` modally; true with "ОК", and then `choice` holds the controls' state.
    bool Execute(TExportChoice &choice, bool dated);
    void SetChoice(const TExportChoice &choice, bool dated);
    TExportChoice Choice() const;

    QCheckBox *HeaderChk = nullptr;
    QComboBox *TimeBox = nullptr;  // "Нет", "Дата и время (ISO 8601)", "Секунды от начала записи"
    QLabel *DatelessLabel = nullptr;
    QComboBox *RangeBox = nullptr;  // "Вся запись", "Видимый участок"
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
};

}  // namespace velinta
