#pragma once

#include <QFrame>
#include <QPushButton>

#include <optional>

#include "core/settings/ini_file.h"

class QCheckBox;
class QLabel;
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

// One row of the "Визиры" tab: visibility, level and colour of a vizier, and
// the channel whose axis the level is read on.
class TVizierSettingsFrm : public QFrame {
    Q_OBJECT
public:
    explicit TVizierSettingsFrm(QWidget *parent = nullptr);

    static constexpr int kWidth = 460;
    static constexpr int kHeight = 38;

    bool GetVizierVisible() const;
    void SetVizierVisible(bool value);
    // The level as typed (either decimal separator); nothing when the text is
    // not a number.
    std::optional<double> ReadVizierValue() const;
    // The level typed, or the level the row was last given when the text is
    // not a number.
    double GetVizierValue() const;
    void SetVizierValue(double value);
    TAlphaColor GetVizierColor() const;
    void SetVizierColor(TAlphaColor value);
    // The row's title ("Визир 3") and its channel's name ("Канал 2" or the record's "Uк2 [В]"),
    // shown and given to the level and colour fields as their accessible names.
    void SetTitles(const QString &title, const QString &channel);

    QCheckBox *VisibleChk;
    QLineEdit *ValueEdit;
    TComboColorBox *ColorBox;
    QLabel *ChannelLabel;

private:
    double FVizierValue = 0;
};

// The level as the row shows it: general format, 15 significant digits, the
// locale's decimal separator.
QString FormatVizierValue(double value, const QLocale &locale);
// Reads a typed level: "." or "," as the decimal separator whatever the
// locale (see ParseTypedNumber), and the locale's own separator and minus
// sign as FormatVizierValue shows them.
std::optional<double> ParseVizierValue(const QString &text, const QLocale &locale);

}  // namespace velinta
