#include "app/about_dialog.h"

#include <QMessageBox>

namespace velinta {

bool TAboutDialog::Execute(QWidget *owner) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("О программе"), Caption, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("AboutDlg"));
    box.exec();
    return true;
}

}  // namespace velinta
