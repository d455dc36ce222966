#include "app/operation_dialog.h"

namespace velinta {

TOperationDialog::TOperationDialog(QWidget *parent, QSize clientSize) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(clientSize);
}

void TOperationDialog::reject() {
    // A copy: the handler may replace itself.
    const std::function<void()> handler = OnClose;
    if (handler) handler();
    QDialog::reject();
}

}  // namespace velinta
