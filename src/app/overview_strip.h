#pragma once

#include <cstdint>

#include <QWidget>

namespace velinta {

class TViewModel;

// PaintBox1: the strip above the chart that marks which part of the record
// is in view. It takes no input.
class TOverviewStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint32_t kBackground = 0xFFF0F0F0;
    static constexpr std::uint32_t kWindow = 0xFFCDCDCD;

    explicit TOverviewStrip(const TViewModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TViewModel &FModel;
};

}  // namespace velinta
