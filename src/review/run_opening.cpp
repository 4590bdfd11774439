/*
 * Fills a run either from a kept summary or by reading its logs. The logs' identity is taken
 * before the read and again after it, and a summary is saved only when both agree. An empty path
 * carries the decision not to save: it stays empty when the cache is off or the logs could not be
 * identified.
 */
#include "review/run_opening.h"

#include "review/cache_place.h"
#include "review/summary_cache.h"

bool open_run(RecordedRun& run, const std::string& folder, bool use_cache, std::atomic<long long>& progress,
              const std::atomic<bool>& stop, const ShownSink& sink)
{
    name_logs(run, folder);
    const std::string cache = use_cache ? summary_cache_folder() : std::string();
    LogIdentity before[3];
    std::string path, note;
    if (!cache.empty() && run_identity(run, before)) {
        path = summary_path(cache, before);
        if (load_summary(run, path, before, note)) {
            // read_run publishes for itself; a loaded summary has to be published here.
            publish_run(run, true);
            return false;
        }
    }
    read_run(run, folder, progress, stop, sink);
    // Kept only as read whole from logs that did not change meanwhile (a
    // run still being recorded is read again each time).
    LogIdentity after[3];
    bool unchanged = !path.empty() && !stop.load() && !run.unreadable && run_identity(run, after);
    for (int axis = 0; unchanged && axis < 3; ++axis)
        unchanged = same_identity(before[axis], after[axis]);
    if (unchanged) {
        const std::string why = save_summary(run, path, before);
        if (!why.empty())
            note = "the run's summary is not kept for next time: " + why;
    }
    if (!note.empty())
        run.said.push_back(note);
    return true;
}
