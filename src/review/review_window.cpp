#include "review/review_window.h"

#include "console/console.h"
#include "display/plot_panels.h"
#include "review/review_view.h"
#include "review/run_reading.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// Everything one review holds; only the event-loop thread touches it once
// the reader has handed over the run.
struct Review {
    ReviewRequest request;
    Console* console = nullptr;
    RecordedRun run;
    ReviewView view;
    PlotPanels panels;
    QWidget* window = nullptr;
    QScrollBar* scroll = nullptr;
    QLabel* range = nullptr;
    QLabel* notes = nullptr;
    QProgressBar* progress = nullptr;
    SampleNumber scroll_step = 1;  // samples per step of the scroll bar, which counts in int
    bool loaded = false;
    bool changed_said = false;
    // A drag: where it began, and the view then.
    bool dragging = false;
    double drag_pixel = 0;
    ReviewView drag_view;
    int status = 0;
};

void draw(Review& review)
{
    const ViewLines lines = view_lines(review.run, review.view, review.panels.columns);
    if (!lines.complete && !review.changed_said) {
        review.changed_said = true;
        say(*review.console, "the logs changed since they were read: some stretches are not drawn (review the run again)");
    }
    show_lines(review.panels, double(review.view.lower), double(review.view.upper), lines.keys, lines.values,
               !lines.by_columns);
    review.range->setText(QString::fromStdString(range_text(review.view, review.run)));
    const SampleNumber whole = std::max<SampleNumber>(review.view.last_x - review.view.first_x, narrowest_view);
    const SampleNumber span = review.view.upper - review.view.lower;
    QSignalBlocker quiet(review.scroll);
    review.scroll->setRange(0, int((whole - span) / review.scroll_step));
    review.scroll->setPageStep(int(std::max<SampleNumber>(span / review.scroll_step, 1)));
    review.scroll->setSingleStep(int(std::max<SampleNumber>(span / 10 / review.scroll_step, 1)));
    review.scroll->setValue(int((review.view.lower - review.view.first_x) / review.scroll_step));
}

void move_to(Review& review, SampleNumber lower, SampleNumber upper)
{
    if (!review.loaded)
        return;
    show_range(review.view, lower, upper);
    draw(review);
}

void connect_panel(Review& review, QCustomPlot* plot)
{
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, [&review, plot](QWheelEvent* event) {
        if (!review.loaded)
            return;
        const double steps = event->angleDelta().y() / 120.0;
        zoom_at(review.view, std::pow(0.8, steps), plot->xAxis->pixelToCoord(event->position().x()));
        draw(review);
    });
    QObject::connect(plot, &QCustomPlot::mousePress, plot, [&review](QMouseEvent* event) {
        review.dragging = event->button() == Qt::LeftButton;
        review.drag_pixel = event->position().x();
        review.drag_view = review.view;
    });
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [&review, plot](QMouseEvent* event) {
        if (!review.dragging || !review.loaded)
            return;
        const double per_pixel = double(review.drag_view.upper - review.drag_view.lower) / plot->axisRect()->width();
        const auto dx = SampleNumber(std::llround((review.drag_pixel - event->position().x()) * per_pixel));
        move_to(review, review.drag_view.lower + dx, review.drag_view.upper + dx);
    });
    QObject::connect(plot, &QCustomPlot::mouseRelease, plot, [&review](QMouseEvent*) { review.dragging = false; });
}

void add_keys(Review& review)
{
    auto key = [&review](int code, auto move) {
        auto* shortcut = new QShortcut(QKeySequence(code), review.window);
        QObject::connect(shortcut, &QShortcut::activated, review.window, [&review, move] {
            if (review.loaded)
                move();
        });
    };
    auto by = [&review](double screens) {
        const SampleNumber span = review.view.upper - review.view.lower;
        const auto dx = SampleNumber(std::llround(double(span) * screens));
        move_to(review, review.view.lower + dx, review.view.upper + dx);
    };
    key(Qt::Key_Home, [&review] { move_to(review, review.view.first_x, review.view.last_x); });
    key(Qt::Key_Left, [by] { by(-0.1); });
    key(Qt::Key_Right, [by] { by(0.1); });
    key(Qt::Key_PageUp, [by] { by(-1); });
    key(Qt::Key_PageDown, [by] { by(1); });
}

void build_window(Review& review)
{
    const QString folder = QString::fromLocal8Bit(review.request.folder.c_str());
    review.window->setWindowTitle("Real time plot from ADXL357 - "
                                  + QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder));
    review.panels = build_plot_panels(review.window, review.request.range_g);
    review.scroll = new QScrollBar(Qt::Horizontal, review.window);
    review.scroll->setGeometry(10, 470, 830, 18);
    review.scroll->setEnabled(false);
    review.range = new QLabel(review.window);
    review.range->setGeometry(10, 495, 830, 22);
    QPalette white = review.range->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    review.range->setPalette(white);
    review.range->setText("reading the logs");
    review.notes->setText("The mouse wheel over a panel zooms, dragging moves,\n"
                          "the arrow keys move by a tenth, Page Up and Page Down\n"
                          "by a screen, Home shows the whole run.");
    review.progress = new QProgressBar(review.window);
    review.progress->setGeometry(10, 525, 830, 22);
    review.progress->setRange(0, 1000);
    for (QCustomPlot* plot : review.panels.panel)
        connect_panel(review, plot);
    add_keys(review);
    QObject::connect(review.scroll, &QScrollBar::valueChanged, review.window, [&review](int value) {
        const SampleNumber lower = review.view.first_x + SampleNumber(value) * review.scroll_step;
        move_to(review, lower, lower + (review.view.upper - review.view.lower));
    });
}

void write_picture(Review& review)
{
    QApplication::processEvents();
    for (QCustomPlot* plot : review.panels.panel)
        plot->replot(QCustomPlot::rpImmediateRefresh);
    const QImage picture = review.window->grab().toImage();
    QImageWriter writer(QString::fromLocal8Bit(review.request.png.c_str()), "png");
    if (!writer.write(picture)) {
        say(*review.console, "cannot write " + review.request.png + ": " + writer.errorString().toStdString());
        review.status = 1;
    }
}

// The run as read: said, then shown, at the range asked for.
void take_run(Review& review, RecordedRun run)
{
    review.run = std::move(run);
    for (const std::string& line : review.run.said)
        say(*review.console, line);
    review.progress->hide();
    if (!review.run.unreadable && review.run.count == 0) {
        const std::string folder = review.request.folder.empty() ? "the working folder" : review.request.folder;
        say(*review.console, review.run.said.empty()
                                 ? "the run in " + folder + " is empty: its logs hold no samples"
                                 : std::string("nothing to show: no sample is in all three logs in order"));
    }
    // Nothing to show is no success: a script is told by the status.
    if (review.run.unreadable || review.run.count == 0) {
        review.status = 1;
        QApplication::exit(1);
        return;
    }
    review.view = whole_run(review.run);
    const SampleNumber first = review.run.first;
    const SampleNumber last = review.run.first + review.run.count - 1;
    const SampleNumber from = review.request.from ? review.request.from : first;
    const SampleNumber to = review.request.to ? review.request.to : last;
    if ((review.request.from || review.request.to) && (from < first || to > last || from >= to)) {
        say(*review.console, "--from " + std::to_string(from) + " --to " + std::to_string(to) + ": the run holds samples "
                                 + grouped(first) + " to " + grouped(last));
        review.status = 2;
        QApplication::exit(2);
        return;
    }
    review.scroll_step = std::max<SampleNumber>(1, (review.view.last_x - review.view.first_x) / 1'000'000'000 + 1);
    review.loaded = true;
    review.scroll->setEnabled(review.run.count > 0);
    show_range(review.view, from - 1, to - 1);
    draw(review);
    if (!review.request.png.empty()) {
        write_picture(review);
        QApplication::exit(review.status);
    }
}

}

int review_run(const ReviewRequest& request, Console& console, QWidget* window, QLabel* notes)
{
    Review review;
    review.request = request;
    review.console = &console;
    review.window = window;
    review.notes = notes;
    build_window(review);
    // A picture for a script is made without a window on screen.
    if (!request.png.empty())
        review.window->setAttribute(Qt::WA_DontShowOnScreen);
    review.window->show();

    std::atomic<long long> progress{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    bool taken = false;
    const long long whole = std::max(1LL, run_size(request.folder));
    RecordedRun read;
    std::thread reader([&] {
        read = read_run(request.folder, progress, stop);
        done = true;
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, review.window, [&] {
        review.progress->setValue(int(std::min(1000LL, progress.load() * 1000 / whole)));
        flush_console(console);
        if (done && !taken) {
            taken = true;
            reader.join();
            take_run(review, std::move(read));
        }
    });
    watch.start(30);
    const int status = QApplication::exec();
    // A window closed while the logs are read ends the reading.
    stop = true;
    if (reader.joinable())
        reader.join();
    return review.status ? review.status : status;
}
