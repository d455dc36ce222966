#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "app/qt_translation.h"
#include "app/user_dialogs.h"

namespace velinta {
namespace {

// The unsaved-changes question uses the standard buttons: their captions
// must be Russian like the question itself.
TEST(QtTranslation, StandardButtonsSpeakRussian) {
    ASSERT_TRUE(InstallRussianQtTranslation(*QApplication::instance()))
        << "qt6-translations-l10n is missing (scripts/install-deps.sh installs it)";
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Отмена"));
}

// Qt's own translation has "OK" in Latin letters: beside "Да" and "Нет" of the other boxes.
TEST(QtTranslation, TheErrorBoxSaysOkInCyrillic) {
    InstallRussianQtTranslation(*QApplication::instance());
    TQtUserDialogs dialogs;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons()) buttons << b->text().remove('&');
        box->accept();
    });
    dialogs.ShowError(nullptr, QStringLiteral("Ошибка открытия файла"));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("ОК")});
}

// Without Qt's translation (a system without qt6-translations-l10n) the program's own texts
// still give every standard button, of the generic and the GNOME theme, a Russian caption.
TEST(QtTranslation, StandardButtonsAreRussianWithoutQtsTranslation) {
    const TStandardButtonTexts own;
    const QRegularExpression russian(QStringLiteral("^[&А-Яа-яЁё ]+$"));
    struct Text {
        const char *context;
        const char *english;
    };
    // As Qt's themes ask for them.
    const Text texts[] = {
        {"QPlatformTheme", "OK"},
        {"QPlatformTheme", "Cancel"},
        {"QPlatformTheme", "&Yes"},
        {"QPlatformTheme", "&No"},
        {"QPlatformTheme", "Save"},
        {"QPlatformTheme", "Close"},
        {"QPlatformTheme", "Open"},
        {"QPlatformTheme", "Discard"},
        {"QPlatformTheme", "Apply"},
        {"QPlatformTheme", "Help"},
        {"QPlatformTheme", "Yes to &All"},
        {"QPlatformTheme", "N&o to All"},
        {"QGnomeTheme", "&OK"},
        {"QGnomeTheme", "&Cancel"},
        {"QGnomeTheme", "&Save"},
        {"QGnomeTheme", "&Close"},
        {"QGnomeTheme", "Close without Saving"},
    };
    for (const Text &t : texts) {
        const QString text = own.translate(t.context, t.english);
        EXPECT_TRUE(russian.match(text).hasMatch()) << t.context << " " << t.english << " -> " << text.toStdString();
    }
    // Every other text is left to Qt's translation, or stays as it is.
    EXPECT_TRUE(own.translate("QFileDialog", "Open").isNull());
    EXPECT_TRUE(own.translate("QPlatformTheme", "Look in:").isNull());
}

}  // namespace
}  // namespace velinta
