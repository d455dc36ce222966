#pragma once

#include <QDialog>
#include <QTimer>

#include "app/view_controller.h"
#include "core/analysis/spectrum_plot.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace velinta {

class TSpectrumChart;

// "Вид → Спектр": the amplitude spectrum of the shown channels over the view, or between A and B
// while "Измерение" is on. It stays open beside the window and follows the view, the shown
// channels and the theme.
class TSpectrumDialog : public QDialog {
    Q_OBJECT
public:
    // The changes that call for a new spectrum wait this long for the next one (a held key).
    static constexpr int kRefreshDelayMs = 150;

    TSpectrumDialog(TViewController &view, QWidget *parent = nullptr);

    // The spectra of what the window shows now.
    void Refresh();
    const TSpectrumPlot &Plot() const { return FPlot; }
    // "Видимый участок записи" or "Между A и B", and what the spectra were made of.
    QString RangeText() const;

    TSpectrumChart *Chart = nullptr;
    QCheckBox *LogFrequencyChk = nullptr;  // "Логарифмическая шкала частот"
    QLabel *PeaksLabel = nullptr;
    QLabel *ReadoutLabel = nullptr;  // frequency and amplitudes under the mouse
    QLabel *ResolutionLabel = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    void Follow(TViewChanges changes);
    void ShowTexts();

    TViewController &FView;
    TSpectrumPlot FPlot;
    bool FMeasured = false;  // the last spectra were of the samples between A and B
    QTimer FRefreshTimer;
};

}  // namespace velinta
