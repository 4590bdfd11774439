#pragma once

// Which of the three views the panels' places show: the time view (the
// plot panels), the spectrum view or the spectrogram view. F steps through
// them in that order.

struct PlotPanels;
struct SpectrumPanels;
struct SpectrogramPanels;

enum class PanelView { time, spectrum, spectrogram };

PanelView view_shown(const SpectrumPanels& spectrum, const SpectrogramPanels& spectrogram);

// The view F shows after this one.
PanelView next_view(PanelView view);

// Shows one view and hides the others. The time view's panels draw nothing
// while hidden, and their newest page once shown again.
void show_view(PlotPanels& panels, SpectrumPanels& spectrum, SpectrogramPanels& spectrogram, PanelView view);
