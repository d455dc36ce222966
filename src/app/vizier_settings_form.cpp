#include "app/vizier_settings_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionButton>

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
    if (value == FColor) return;
    FColor = value;
    update();
    emit ColorChanged(FColor);
}

void TComboColorBox::ChooseColor() {
    const QColor chosen = QColorDialog::getColor(ToQColor(FColor), this, QString(), QColorDialog::ShowAlphaChannel);
    if (chosen.isValid()) SetColor(chosen.rgba());
}

void TComboColorBox::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    constexpr int kMargin = 4;
    const QRect swatch = rect().adjusted(kMargin, kMargin, -kMargin - 1, -kMargin - 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(ToQColor(FColor));
    painter.drawRect(swatch);
}

QString FormatVizierValue(double value, const QLocale &locale) {
    QString text = QString::fromStdString(FloatToStrGeneral(value, '.', 15));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

std::optional<double> ParseVizierValue(const QString &text, const QLocale &locale) {
    const QString point = locale.decimalPoint();
    QString normal = text.trimmed();
    // A point typed where the locale wants another separator is not a number here.
    if (point != QLatin1String(".") && normal.contains(QLatin1Char('.'))) return std::nullopt;
    normal.replace(point, QStringLiteral("."));
    if (locale.negativeSign() != QLatin1String("-")) normal.replace(locale.negativeSign(), QStringLiteral("-"));
    return ParseIniDouble(normal.toStdString());
}

TVizierSettingsFrm::TVizierSettingsFrm(QWidget *parent) : QFrame(parent) {
    resize(kWidth, kHeight);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 8, 97, 19);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(113, 8, 110, 22);
    ComboColorBox1 = new TComboColorBox(this);
    ComboColorBox1->setObjectName(QStringLiteral("ComboColorBox1"));
    ComboColorBox1->setGeometry(232, 8, 60, 22);
}

bool TVizierSettingsFrm::GetVizierVisible() const { return CheckBox1->isChecked(); }

void TVizierSettingsFrm::SetVizierVisible(bool value) { CheckBox1->setChecked(value); }

double TVizierSettingsFrm::GetVizierValue() const {
    return ParseVizierValue(Edit1->text(), QLocale()).value_or(FVizierValue);
}

void TVizierSettingsFrm::SetVizierValue(double value) {
    FVizierValue = value;
    Edit1->setText(FormatVizierValue(value, QLocale()));
}

TAlphaColor TVizierSettingsFrm::GetVizierColor() const { return ComboColorBox1->Color(); }

void TVizierSettingsFrm::SetVizierColor(TAlphaColor value) { ComboColorBox1->SetColor(value); }

}  // namespace velinta
