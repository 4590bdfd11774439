/*
 * Switches three sets of panels between time, spectrum and spectrogram. The view itself is not
 * stored: show_view sets a flag in each set, and view_shown reads the view back from two of them,
 * time being what is left when neither is shown.
 */
#include "display/panel_views.h"

#include "display/plot_panels.h"
#include "display/spectrogram_panels.h"
#include "display/spectrum_panels.h"

#include <qcustomplot.h>

PanelView view_shown(const SpectrumPanels& spectrum, const SpectrogramPanels& spectrogram)
{
    return spectrum.shown ? PanelView::spectrum : spectrogram.shown ? PanelView::spectrogram : PanelView::time;
}

PanelView next_view(PanelView view)
{
    switch (view) {
    case PanelView::time: return PanelView::spectrum;
    case PanelView::spectrum: return PanelView::spectrogram;
    case PanelView::spectrogram: break;
    }
    // Closes the circle: spectrogram leads back to time, as would a value outside the enum.
    return PanelView::time;
}

void show_view(PlotPanels& panels, SpectrumPanels& spectrum, SpectrogramPanels& spectrogram, PanelView view)
{
    spectrum.shown = view == PanelView::spectrum;
    spectrogram.shown = view == PanelView::spectrogram;
    panels.hidden = view != PanelView::time;
    // Time panels that come back are marked for drawing and painting, unless they hold no samples
    // yet.
    if (!panels.hidden && panels.latest.count > 0) {
        panels.undrawn = true;
        panels.unpainted = true;
    }
    for (int axis = 0; axis < 3; ++axis) {
        panels.panel[axis]->setVisible(view == PanelView::time);
        spectrum.panel[axis]->setVisible(spectrum.shown);
        spectrogram.panel[axis]->setVisible(spectrogram.shown);
    }
    QCustomPlot* const* const raised = spectrum.shown ? spectrum.panel : spectrogram.shown ? spectrogram.panel : panels.panel;
    for (int axis = 0; axis < 3; ++axis)
        raised[axis]->raise();
}
