#pragma once

// What one review holds, shared by the files that make it: the window and
// its event loop (review_window), its input (review_input), and each view's
// work (review_time_view, review_spectrum, review_spectrogram), reached
// through the review's table of views (review_views). Only the event-loop
// thread touches a Review; what a thread of its own works on is a job it
// shares.

#include "display/panels/views.h"
#include "job.h"
#include "review/detail_reading.h"
#include "review/review_request.h"
#include "review/review_view.h"
#include "review/spectra/run_spectrogram.h"
#include "review/sample_times.h"
#include "review/spectra/stretch_spectrogram.h"
#include "review/spectra/stretch_spectrum.h"
#include "review/time_axis.h"
#include "review/time_reading.h"

#include <memory>
#include <string>
#include <vector>

class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QProgressBar;
class QScrollBar;
class QTimer;
class QWidget;
struct Console;

// The run's first read, on a thread of its own; it outlives a window closed
// while a read waits on the disk. Its progress counts the logs' bytes.
struct RunReading {
    Job job;                          // done once the logs are read
    RecordedRun run;
    RunTimes times;                   // the run's time file, read before the logs
    RunSpectrogram spectrogram;       // the whole run's, made as the logs are read
    std::atomic<bool> spectrogram_done{false};  // after done: its last segments kept
};

// A spectrum worked out on a thread of its own; let go when a newer view
// asks for another, and stopped then. Its progress counts samples.
struct SpectrumJob {
    Job job;
    SpectrumRequest request;
    StretchSpectrum result;
};

// The whole run's spectrogram read on a thread of its own, where the run
// came from its kept summary and the first read did not make it.
struct KeepingJob {
    Job job;
    RunSpectrogram spectrogram;
    std::vector<std::string> said;
};

// A spectrogram of the view worked out on a thread of its own, likewise.
struct SpectrogramJob {
    Job job;
    SpectrumRequest request;
    int columns = 0, rows = 0;
    double lower = 0, upper = 0;
    bool log_frequency = false;
    StretchSpectrogram result;
};

// The time view's state: the lines drawn, what the x axis tells, the
// pointer and a drag.
struct ReviewTime {
    QCPGraph* gap_marks[3] = {nullptr, nullptr, nullptr};
    QCPItemStraightLine* cursor[3] = {nullptr, nullptr, nullptr};
    ViewLines lines;                         // as drawn last
    AxisTime axis_time = AxisTime::samples;  // what the x axis tells
    std::vector<double> pauses;              // where measuring stood still, by x
    long long asked = 0;                     // the newest view asked of the detail reading
    long long picture_id = -1;               // the view whose values the picture waits on
    bool changed_said = false;
    std::string notes;                       // the notes shown beside it
    // Where the pointer is across the panels, in pixels, while its reading
    // is shown: read again whenever the view or its values change under it.
    double pointer_px = -1;
};

// The spectrum view's: the spectrum of the samples in view, worked out
// again once the view settles.
struct ReviewSpectrum {
    std::shared_ptr<SpectrumJob> job;  // the newest asked for
    StretchSpectrum shown;             // the last one drawn
    bool rate_said = false;
    bool picture = false;              // --png --spectrum: written once it is drawn
};

// The spectrogram view's: every segment's density of the samples in view,
// drawn from the last grid until the one for the view comes, and the whole
// run's, drawn at once at any zoom its groups are fine enough for (the
// first read's, or a read of its own).
struct ReviewSpectrogram {
    std::shared_ptr<SpectrogramJob> job;
    SpectrogramGrid shown;
    bool picture = false;              // --png --spectrogram
    const KeptSpectrogram* kept = nullptr;
    std::shared_ptr<KeepingJob> keeping;
    bool keeping_taken = false;
};

struct Review {
    ReviewRequest request;
    Console* console = nullptr;
    std::shared_ptr<RunReading> reading;
    std::shared_ptr<RecordedRun> run;        // the reading's run
    std::shared_ptr<DetailReading> detail;
    RunShown shown;
    ReviewView view;
    bool shows_whole_run = true;             // the view grows with the run as it is read
    SampleTimes times;                       // each sample's time, once the run is read
    Views views;                             // the time view's panels, the spectrum's, the spectrogram's
    ReviewTime time;
    ReviewSpectrum spectrum;
    ReviewSpectrogram spectrogram;
    QWidget* window = nullptr;
    QScrollBar* scroll = nullptr;
    QLabel* range = nullptr;
    QLabel* notes = nullptr;
    QLabel* pointer = nullptr;               // what the picture holds under the pointer
    QProgressBar* progress = nullptr;
    QTimer* settle = nullptr;                // the view settled: the frequency views' work asked for
    SampleNumber scroll_step = 1;  // samples per step of the scroll bar, which counts in int
    bool loaded = false;           // samples are there to move about
    bool taken = false;            // the whole run is read and said
    double grown_ms = 0;           // when the picture last grew while reading
    // A drag: where it began, and the view then.
    bool dragging = false;
    double drag_pixel = 0;
    ReviewView drag_view;
    int status = 0;
};

// The review's table of views, a row for each row of view_rows: what each
// view does when it is shown or drawn afresh (a new size, the other
// frequency axis), when the stretch in view moves, when the view settles (its work asked for), at each turn
// of the event loop (its work taken when done), what the range line says of
// it, and for a script's picture: that it waits for the view's work, and
// whether it waits with nothing at work (the rate unknown, said).
struct ReviewViewRow {
    void (*shown)(Review& review);
    void (*moved)(Review& review);
    void (*ask)(Review& review);
    void (*take)(Review& review);
    std::string (*status)(const Review& review);
    void (*want_picture)(Review& review);
    bool (*picture_stuck)(const Review& review);
};
extern const ReviewViewRow review_view_rows[view_count];

// review_views: switching, settling, taking.
void switch_view(Review& review, int view);
void ask_shown_view(Review& review);
void take_views_work(Review& review);
// "samples 1 to 14,400,000 of 14,400,000", and what the shown view tells.
std::string range_line_text(const Review& review);

// review_window: the picture for a script, and the end.
void write_picture(Review& review);
void end_review(Review& review, int status);
// The end of a script's picture that waited for a view's work: written if
// the work went well and there was enough to work on, else status 1 (what
// went wrong was said), or 2 with too_short said.
void end_with_picture(Review& review, bool ok, const std::string& too_short);

// review_time_view
QCPGraph* add_gap_marks(QCustomPlot* plot);
bool in_time(const Review& review);
double sample_x_at(const Review& review, double place);
void show_pointer(Review& review, double place);
// The reading at the pointer px pixels across the panels, kept to be read
// again when the view's values come.
void show_pointer_at_pixel(Review& review, double px);
void draw(Review& review);
void move_to(Review& review, SampleNumber lower, SampleNumber upper);
void time_view_shown(Review& review);
void take_detail_lines(Review& review);
std::string time_view_status(const Review& review);

// review_spectrum
bool spectrum_rate_known(Review& review);
SpectrumRequest view_request(const Review& review);
void show_job_progress(Review& review, const Job& job);
void spectrum_view_shown(Review& review);
void settle_then_ask(Review& review);
void ask_spectrum(Review& review);
void show_spectrum_figures(Review& review);
void take_spectrum(Review& review);

// review_spectrogram
void spectrogram_view_shown(Review& review);
void spectrogram_view_moved(Review& review);
void ask_spectrogram(Review& review);
void take_spectrogram_work(Review& review);

// review_input
void connect_time_panel(Review& review, QCustomPlot* plot);
void connect_spectrum_panel(Review& review, QCustomPlot* plot, int axis);
void connect_spectrogram_panel(Review& review, QCustomPlot* plot, int axis);
void add_keys(Review& review);
