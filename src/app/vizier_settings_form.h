#pragma once

#include <QFrame>
#include <QPushButton>

#include <optional>

#include "core/settings/ini_file.h"

class QCheckBox;
class QLineEdit;
class QLocale;

namespace velinta {

// A colour picker that shows its colour as a swatch and offers the colour
// dialog on a click. It keeps the full 0xAARRGGBB value it was given.
class TComboColorBox : public QPushButton {
    Q_OBJECT
public:
    explicit TComboColorBox(QWidget *parent = nullptr);

    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor value);

signals:
    void ColorChanged(velinta::TAlphaColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ChooseColor();

    TAlphaColor FColor = 0xFFFFFFFFu;  // white until set
};

// One row of the "Визиры" tab: visibility, level and colour of a vizier.
class TVizierSettingsFrm : public QFrame {
    Q_OBJECT
public:
    explicit TVizierSettingsFrm(QWidget *parent = nullptr);

    static constexpr int kWidth = 297;
    static constexpr int kHeight = 38;

    bool GetVizierVisible() const;
    void SetVizierVisible(bool value);
    // The level typed in the user's number format; a text that is not such a
    // number gives the level the row was last given.
    double GetVizierValue() const;
    void SetVizierValue(double value);
    TAlphaColor GetVizierColor() const;
    void SetVizierColor(TAlphaColor value);

    QCheckBox *CheckBox1;
    QLineEdit *Edit1;
    TComboColorBox *ComboColorBox1;

private:
    double FVizierValue = 0;
};

// The level as the row shows it: general format, 15 significant digits, the
// locale's decimal separator.
QString FormatVizierValue(double value, const QLocale &locale);
// Reads a level in the locale's number format: its decimal separator only,
// no group separators, finite values only.
std::optional<double> ParseVizierValue(const QString &text, const QLocale &locale);

}  // namespace velinta
