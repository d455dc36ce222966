#pragma once

#include <QObject>
#include <QString>

#include "app/file_name.h"

class QWidget;

namespace velinta {

// Saves a PNG of a window once it has painted, then ends the event loop with
// exit code 0 (1 when the file cannot be written).
class TScreenshotTaker : public QObject {
    Q_OBJECT
public:
    TScreenshotTaker(QWidget *window, QWidget *painted, TFileName path, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Take();

    QWidget *FWindow;
    TFileName FPath;
    bool FScheduled = false;
};

}  // namespace velinta
