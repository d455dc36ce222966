/*
 * Provides a colour button and one settings row for a level line. TComboColorBox holds a 32-bit
 * colour with alpha, paints it as a swatch over the push button and opens the colour dialog, alpha
 * included, on a click. TVizierSettingsFrm places a check box, a value edit, the colour box and a
 * channel label at fixed pixel positions. It remembers the last value it was given, so unreadable
 * text in the edit falls back to that value. FormatVizierValue and ParseVizierValue convert
 * between the number and the text using the locale's separator and minus sign.
 */
#include "app/vizier_settings_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionButton>

#include "core/common/decimal.h"
#include "core/common/delphi_format.h"

namespace velinta {

namespace {

QColor ToQColor(TAlphaColor c) { return QColor::fromRgba(c); }

}  // namespace

TComboColorBox::TComboColorBox(QWidget *parent) : QPushButton(parent) {
    setToolTip(QStringLiteral("Цвет"));
    connect(this, &QPushButton::clicked, this, &TComboColorBox::ChooseColor);
}

void TComboColorBox::SetColor(TAlphaColor value) {
    // An equal value returns early with no repaint and no ColorChanged, so setting the colour it
    // already shows emits nothing.
    if (value == FColor) return;
    FColor = value;
    update();
    emit ColorChanged(FColor);
}

void TComboColorBox::ChooseColor() {
    const QColor chosen = QColorDialog::getColor(ToQColor(FColor), this, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, and the box keeps its value.
    if (chosen.isValid()) SetColor(chosen.rgba());
}

void TComboColorBox::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    constexpr int kMargin = 4;
    // Inset 4 pixels on each side; right and bottom lose one more because a pen-outlined rectangle
    // covers one pixel beyond its width and height.
    const QRect swatch = rect().adjusted(kMargin, kMargin, -kMargin - 1, -kMargin - 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(ToQColor(FColor));
    painter.drawRect(swatch);
}

QString FormatVizierValue(double value, const QLocale &locale) {
    // Formatted with '.' first, then that '.' is swapped for the locale's separator.
    QString text = QString::fromStdString(FloatToStrGeneral(value, '.', 15));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

std::optional<double> ParseVizierValue(const QString &text, const QLocale &locale) {
    // "." and "," are read whatever the locale; a locale with a separator or
    // minus of its own gets back what FormatVizierValue showed.
    QString normal = text;
    const QString point = locale.decimalPoint();
    // A "," locale is left alone because ParseTypedNumber reads both; only another separator is
    // turned into '.'.
    if (point != QLatin1String(".") && point != QLatin1String(",")) normal.replace(point, QStringLiteral("."));
    // The locale's minus sign becomes '-' so that a number shown with that sign reads back.
    if (locale.negativeSign() != QLatin1String("-")) normal.replace(locale.negativeSign(), QStringLiteral("-"));
    return ParseTypedNumber(normal.toStdString());
}

TVizierSettingsFrm::TVizierSettingsFrm(QWidget *parent) : QFrame(parent) {
    resize(kWidth, kHeight);
    VisibleChk = new QCheckBox(this);
    VisibleChk->setObjectName(QStringLiteral("CheckBox1"));
    VisibleChk->setGeometry(8, 8, 97, 19);
    ValueEdit = new QLineEdit(this);
    ValueEdit->setObjectName(QStringLiteral("Edit1"));
    ValueEdit->setGeometry(113, 8, 110, 22);
    ColorBox = new TComboColorBox(this);
    ColorBox->setObjectName(QStringLiteral("ComboColorBox1"));
    ColorBox->setGeometry(232, 8, 60, 22);
    ChannelLabel = new QLabel(this);
    ChannelLabel->setObjectName(QStringLiteral("ChannelLabel"));
    ChannelLabel->setGeometry(300, 8, kWidth - 300 - 8, 22);
}

void TVizierSettingsFrm::SetTitles(const QString &title, const QString &channel) {
    VisibleChk->setText(title);
    ChannelLabel->setText(channel);
    ValueEdit->setAccessibleName(QStringLiteral("%1: уровень, %2").arg(title, channel));
    ColorBox->setAccessibleName(QStringLiteral("%1: цвет").arg(title));
}

bool TVizierSettingsFrm::GetVizierVisible() const { return VisibleChk->isChecked(); }

void TVizierSettingsFrm::SetVizierVisible(bool value) { VisibleChk->setChecked(value); }

std::optional<double> TVizierSettingsFrm::ReadVizierValue() const {
    return ParseVizierValue(ValueEdit->text(), QLocale());
}

// Text that does not parse gives the value of the last SetVizierValue, 0 before any.
double TVizierSettingsFrm::GetVizierValue() const { return ReadVizierValue().value_or(FVizierValue); }

void TVizierSettingsFrm::SetVizierValue(double value) {
    // Stored as well as shown, so it is the fallback when the edit text stops being a number.
    FVizierValue = value;
    ValueEdit->setText(FormatVizierValue(value, QLocale()));
}

TAlphaColor TVizierSettingsFrm::GetVizierColor() const { return ColorBox->Color(); }

void TVizierSettingsFrm::SetVizierColor(TAlphaColor value) { ColorBox->SetColor(value); }

}  // namespace velinta
