#pragma once

#include <cstdint>

#include <QWidget>

#include "app/view_controller.h"

namespace velinta {

// PaintBox1: the strip above the chart that marks which part of the record
// is in view. It takes no input; it repaints when the view moves and after
// every statistics refresh.
class TOverviewStrip : public QWidget {
    Q_OBJECT
public:
    // Its own colours: the theme does not touch them.
    static constexpr std::uint32_t kBackground = 0xFFF0F0F0;
    static constexpr std::uint32_t kWindow = 0xFFCDCDCD;

    explicit TOverviewStrip(TViewController &view, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TViewModel &FModel;
};

}  // namespace velinta
