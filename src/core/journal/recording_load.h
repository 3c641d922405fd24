#pragma once
// One recording of the journal read into a graph store, as the program held it: its graphs in
// list order with their colours and visibility, every point with its wall-clock time, and the
// recording's UTC offset for those times. For the export of a recording without the program.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/data/data_series.h"
#include "core/journal/journal_reader.h"

// The recording `id` of the list, or none.
std::optional<Journal_recording> find_recording(const std::vector<Journal_recording>& list,
                                                std::int64_t id);

// Appends the recording's graphs to `store` (which should be empty) with their points; returns
// each graph by its journal id. Throws Journal_error (Journal_unreadable for a damaged file).
std::unordered_map<std::int64_t, Data_ptr> load_recording(const Journal_reader& reader,
                                                          const Journal_recording& recording,
                                                          Data_store& store);

// Puts the journal's point on its graph among `graphs` (by journal graph id), with its
// wall-clock time when it has one; false for a graph that is not there.
bool add_journal_point(const std::unordered_map<std::int64_t, Data_ptr>& graphs,
                       const Journal_point_row& p);
