#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "app/qt_translation.h"

// The unsaved-changes question uses the standard buttons: their captions
// must be Russian like the question itself.
TEST(QtTranslation, StandardButtonsSpeakRussian) {
    ASSERT_TRUE(velinta::InstallRussianQtTranslation(*QApplication::instance()))
        << "qt6-translations-l10n is missing (scripts/install-deps.sh installs it)";
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Отмена"));
}
