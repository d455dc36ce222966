/*
 * Paints the strip as a full-width background with a second colour over the part of the record in
 * view. The view model turns the strip's width into that band's left and right pixel edges.
 */
#include "app/overview_strip.h"

#include <QPainter>

#include "app/chart_paint.h"
#include "core/viewer/view_model.h"

namespace velinta {

TOverviewStrip::TOverviewStrip(TViewController &view, QWidget *parent) : QWidget(parent), FModel(view.Model()) {
    setObjectName(QStringLiteral("PaintBox1"));
    setAccessibleName(QStringLiteral("Обзор записи"));
    // paintEvent fills every pixel, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&view, &TViewController::Changed, this, [this](TViewChanges changes) {
        if (changes & (TViewChange::ViewRange | TViewChange::Statistics)) update();
    });
}

void TOverviewStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ArgbColor(kBackground));
    const auto [left, right] = FModel.OverviewWindow(width());
    p.fillRect(QRectF(QPointF(left, 0), QPointF(right, height())), ArgbColor(kWindow));
}

}  // namespace velinta
