#pragma once
// The recording file (.ksvrec): one recording as a single SQLite file of the journal's schema,
// written by the journal's own writer, so that nothing is lost: every graph with its colour and
// visibility, every point's X and value bit for bit with its wall-clock time, the recording's
// events, and the descriptions of the network configuration. It carries the journal's
// application_id (sqlite3 and the journal's reader read it as they read journal.sqlite) and
// the marker table file_kind holding the one row 'recording', which tells it from a journal;
// descriptions(address, description) holds the descriptions. Rollback journal mode, so the file
// is complete on its own (no -wal beside it).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data/data_series.h"
#include "core/fileio/load_result.h"
#include "core/fileio/progress.h"
#include "core/fileio/save_result.h"
#include "core/journal/journal_reader.h"
#include "core/journal/recording_kind.h"

class Net_config;

namespace Ksv {

using Recording_event = Journal_event;

// Writes the store's graphs into place atomically (a temporary file in the system's temporary
// folder, copied as Atomic_file does), telling `progress` the points written. Cancelled or
// failed (with the reason): the old file stays whole.
Save_result save_recording_file(const std::filesystem::path& path, const Data_store& store,
                                const Net_config& config,
                                const std::vector<Recording_event>& events,
                                const Progress& progress = {});
// The same without events (the export formats' writer).
Save_result save_recording_file(const std::filesystem::path& path, const Data_store& store,
                                const Net_config& config, const Progress& progress);

// Appends the file's graphs with their points to `store` (which should be empty) and sets its
// UTC offset; the descriptions go to `config` and the events to `events` when they are given.
// Missing or unreadable for a file that cannot be read, not understood for one that is not a
// recording file or is damaged (the store may then hold part of it).
Load_result load_recording_file(const std::filesystem::path& path, Data_store& store,
                                Net_config* config = nullptr,
                                std::vector<Recording_event>* events = nullptr);

// The events of a journal's recording, oldest first (for ksvmon-export --format ksvrec).
// Throws Journal_error.
std::vector<Recording_event> journal_events(const std::filesystem::path& journal,
                                            std::int64_t recording);

}  // namespace Ksv
