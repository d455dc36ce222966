#include "app/about_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace velinta {

namespace {

// What a title bar holds beside its title: the window's icon and its buttons.
constexpr int kTitleBarControls = 160;

}  // namespace

QString TAboutDialog::Title() const { return QStringLiteral("О программе ") + Caption; }

bool TAboutDialog::Execute(QWidget *owner) {
    QMessageBox box(QMessageBox::NoIcon, Title(), Caption, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("AboutDlg"));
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
