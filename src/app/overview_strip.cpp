#include "app/overview_strip.h"

#include <QPainter>

#include "app/chart_paint.h"
#include "core/viewer/view_model.h"

namespace velinta {

TOverviewStrip::TOverviewStrip(const TViewModel &model, QWidget *parent) : QWidget(parent), FModel(model) {
    setObjectName(QStringLiteral("PaintBox1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOverviewStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ArgbColor(kBackground));
    const auto [left, right] = FModel.OverviewWindow(width());
    p.fillRect(QRectF(QPointF(left, 0), QPointF(right, height())), ArgbColor(kWindow));
}

}  // namespace velinta
