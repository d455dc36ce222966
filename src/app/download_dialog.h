#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QWidget>

#include "app/operation_dialog.h"
#include "devices/device_client.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace velinta {

// What one progress report shows: the bar's value and maximum and the label's text.
struct TDownloadProgress {
    int Value = 0;
    int Maximum = 0;
    QString Text;
};

// KVR: "received из expected", the bar out of expected. UVK: the same once a total is known;
// without one (BytesExpected = -1) the count alone, the bar almost full. While the instrument is still being asked to
// start (StartTry > 0) the text says so: "Ожидание ответа прибора: попытка 3 из 16".
TDownloadProgress DownloadProgress(TDownloadKind Kind, std::int32_t BytesReceived, std::int32_t BytesExpected,
                                   std::int32_t StartTry = 0, std::int32_t StartTries = 0);

// A small spinner that turns for as long as it is shown.
class TBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget *parent = nullptr);
    bool IsRunning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *FTimer;
    int FStep = 0;
};

// The download dialog: a progress text, a bar and "Отмена". It has no behaviour of its own; the
// download flow sets its texts and handlers before each use.
class TDownloadFrm : public TOperationDialog {
    Q_OBJECT
public:
    explicit TDownloadFrm(QWidget *parent = nullptr);

    // Shows one progress report.
    void SetProgress(const TDownloadProgress &Progress);

    QLabel *DownloadLbl;
    QProgressBar *DownloadPrB;
    QPushButton *CancelBtn;
    TBusyIndicator *BusyIndicator;

    // Runs when "Отмена" is clicked.
    std::function<void()> OnCancelClick;
};

}  // namespace velinta
