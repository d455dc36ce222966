#include "app/about_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "app/app_version.h"

namespace velinta {

namespace {

// What a title bar holds beside its title: the window's icon and its buttons.
constexpr int kTitleBarControls = 160;

}  // namespace

QString TAboutDialog::Title() const { return QStringLiteral("О программе ") + Caption; }

QString TAboutDialog::Details() {
    return QStringLiteral("Версия %1\nДата сборки: %2\nЛицензия MIT\n© 2026 Velinta developers")
        .arg(GetApplicationVersionString(), BuildDate());
}

bool TAboutDialog::Execute(QWidget *owner) {
    QMessageBox box(QMessageBox::NoIcon, Title(), Caption, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("AboutDlg"));
    box.setInformativeText(Details());
    // The version is what a bug report asks for: it can be copied from here.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The box takes the width of its text, a single word, and a title bar that narrow cuts the
    // title down to its first letter. Window managers draw titles in bold more often than not.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarControls;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
    return true;
}

}  // namespace velinta
