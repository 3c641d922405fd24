#pragma once
// One recording of the journal read into a graph store, as the program held it: the graph data
// file it began with read again (when it is still as it was), its graphs in list order with
// their colours and visibility, every point of the journal with its wall-clock time after the
// file's, and the recording's UTC offset for those times. For the restore and the export tool.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_source.h"

// The recording `id` of the list, or none.
std::optional<Journal_recording> find_recording(const std::vector<Journal_recording>& list,
                                                std::int64_t id);

struct Recording_load {
  // Each graph by its journal id.
  std::unordered_map<std::int64_t, Data_ptr> by_id;
  // Points each graph took from the source file (they come before the journal's).
  std::unordered_map<const Data_series*, int> source_points;
  // Of the recording's source file: same (also when it has none), changed or gone (then its
  // points are missing and only the journal's are there), or the file not a good graph file.
  Source_state source = Source_state::same;
  bool source_unreadable = false;
  bool cancelled = false;  // the progress cancelled: the store holds part of the recording
};

// Appends the recording's graphs to `store` (which should be empty) with their points. The
// progress hears the points read of the total (the source file's first, as bytes), also while
// the reading threads (options) have nothing new; it returning false cancels. Throws
// Journal_error (Journal_unreadable for a damaged file).
Recording_load load_recording(const Journal_reader& reader, const Journal_recording& recording,
                              Data_store& store, const Ksv::Progress& progress = {},
                              const Journal_read_options& options = {});

// Puts the journal's point on its graph among `graphs` (by journal graph id), with its
// wall-clock time when it has one; false for a graph that is not there.
bool add_journal_point(const std::unordered_map<std::int64_t, Data_ptr>& graphs,
                       const Journal_point_row& p);
