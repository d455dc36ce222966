/*
 * Builds the download dialog and its spinner, and maps transfer counts to what the dialog shows.
 * DownloadProgress turns one report into the bar's value and maximum and the label's text, and
 * SetProgress applies that to the bar and label. TBusyIndicator animates only while shown:
 * showEvent starts its timer and hideEvent stops it. The Cancel button forwards to OnCancelClick,
 * which the dialog's user sets.
 */
#include "app/download_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "devices/device_errors.h"

namespace velinta {

namespace {

constexpr int kClientWidth = 416;
constexpr int kClientHeight = 252;
constexpr int kSpinnerSize = 48;
constexpr int kSpinnerDots = 12;
constexpr int kSpinnerStepMs = 80;

}  // namespace

TDownloadProgress DownloadProgress(TDownloadKind Kind, std::int32_t BytesReceived, std::int32_t BytesExpected,
                                   std::int32_t StartTry, std::int32_t StartTries) {
    TDownloadProgress progress;
    if (Kind == TDownloadKind::UVK && BytesExpected == -1) {
        // An unknown UVK total keeps the bar one short of full: 500 received gives value 500 of
        // 501 and the label "500".
        progress = {BytesReceived, BytesReceived + 1, QString::number(BytesReceived)};
    } else {
        // For example 120 of 4096 shows the bar at 120 of 4096 and the label "120 из 4096".
        progress = {BytesReceived, BytesExpected, QStringLiteral("%1 из %2").arg(BytesReceived).arg(BytesExpected)};
    }
    // A count that stands still for minutes reads as a hang; the try that runs does not.
    if (StartTry > 0) progress.Text = QString::fromStdString(StartWaitText(StartTry, StartTries));
    return progress;
}

TBusyIndicator::TBusyIndicator(QWidget *parent) : QWidget(parent), FTimer(new QTimer(this)) {
    setAccessibleName(QStringLiteral("Идёт обмен с прибором"));
    setFixedSize(kSpinnerSize, kSpinnerSize);
    FTimer->setInterval(kSpinnerStepMs);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // The step wraps at kSpinnerDots, running 0 to 11.
        FStep = (FStep + 1) % kSpinnerDots;
        update();
    });
}

bool TBusyIndicator::IsRunning() const { return FTimer->isActive(); }

void TBusyIndicator::showEvent(QShowEvent *event) {
    FTimer->start();
    QWidget::showEvent(event);
}

void TBusyIndicator::hideEvent(QHideEvent *event) {
    FTimer->stop();
    QWidget::hideEvent(event);
}

void TBusyIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    // Dots of radius 3.5 sit on a circle 5 pixels inside the edge: 48 / 2 − 5 = 19.
    const double radius = kSpinnerSize / 2.0 - 5;
    QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpinnerDots; ++i) {
        // The dot at the current step is darkest; the ones behind it fade.
        const int age = (FStep - i + kSpinnerDots) % kSpinnerDots;
        color.setAlphaF(1.0 - 0.8 * age / kSpinnerDots);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Save and restore keep each dot's rotation from adding onto the next one's.
        p.save();
        p.rotate(360.0 * i / kSpinnerDots);
        p.drawEllipse(QPointF(0, -radius), 3.5, 3.5);
        p.restore();
    }
}

TDownloadFrm::TDownloadFrm(QWidget *parent) : TOperationDialog(parent, {kClientWidth, kClientHeight}) {
    setObjectName(QStringLiteral("DownloadFrm"));

    BusyIndicator = new TBusyIndicator(this);
    BusyIndicator->setObjectName(QStringLiteral("AniIndicator1"));
    // Positions are absolute within the 416×252 client area given to TOperationDialog.
    BusyIndicator->move(160, 16);

    DownloadLbl = new QLabel(this);
    DownloadLbl->setObjectName(QStringLiteral("DownloadLbl"));
    DownloadLbl->setGeometry(8, 71, 392, 20);

    DownloadPrB = new QProgressBar(this);
    DownloadPrB->setObjectName(QStringLiteral("DownloadPrB"));
    DownloadPrB->setAccessibleName(QStringLiteral("Ход загрузки"));
    DownloadPrB->setGeometry(8, 96, 392, 20);
    DownloadPrB->setTextVisible(false);

    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->adjustSize();
    CancelBtn->move(313, 208);
    // Kept from becoming the dialog's default button when it takes focus.
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // A copy: the handler may replace itself.
        const std::function<void()> handler = OnCancelClick;
        // With no handler set the click does nothing.
        if (handler) handler();
    });
}

void TDownloadFrm::SetProgress(const TDownloadProgress &Progress) {
    // The maximum first: a value beyond the old maximum would be refused.
    DownloadPrB->setMaximum(Progress.Maximum);
    DownloadPrB->setValue(Progress.Value);
    DownloadLbl->setText(Progress.Text);
}

}  // namespace velinta
