#pragma once

// Where in a read run's logs a stretch of it begins, so a stretch is read
// from there and not from the logs' start; and where the run's own
// segments begin, so a stretch's segments are those of the whole run.

#include "review/run_reading.h"
#include "review/stretch_reading.h"

#include <vector>

// The place of the smallest block holding `from`, or of the first block
// after it in a gap; from the logs' start if the run holds neither.
LogPlace place_of(const RecordedRun& run, const RunShown& shown, SampleNumber from);

// The samples of from .. to that the run holds, stretch by stretch: the
// stretches' pieces, gaps left out.
std::vector<SampleNumber> pieces_within(const RecordedRun& run, const RunShown& shown, SampleNumber from,
                                        SampleNumber to);

// The first sample, at or before `from`, of a segment of `segment` samples
// as the run is cut into them: half overlapping from each stretch's first
// sample, a stretch begun anew after a gap and at each of `breaks`.
SampleNumber segment_start(const RecordedRun& run, const RunShown& shown, const std::vector<SampleNumber>& breaks,
                           SampleNumber from, int segment);
