#pragma once

#include <functional>

#include <QDialog>
#include <QSize>

namespace velinta {

// A fixed-size dialog with only the close box in its title bar, whose closing the operation that
// shows it may intercept. It has no behaviour of its own: the operation sets its handlers before
// each use.
class TOperationDialog : public QDialog {
    Q_OBJECT
public:
    TOperationDialog(QWidget *parent, QSize clientSize);

    // Runs when the user closes the dialog (close box or Escape) while set; it closes either way.
    std::function<void()> OnClose;

public slots:
    void reject() override;
};

}  // namespace velinta
