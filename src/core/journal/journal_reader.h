#pragma once
// Reading the journal of recordings (journal.sqlite, docs/file-formats.md): the recordings, the
// graphs of one and its points. Opens the file read-only, so it may run while the program
// records into it; each call sees what was committed when it began. One thread at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_error.h"

struct Journal_recording {
  std::int64_t id;
  std::int64_t started_utc_ms;
  int utc_offset_min;  // local time minus UTC at the start, minutes
  std::string program_version;
  bool open;   // not closed: the program ended without closing it (crash, power cut, signal)
  bool saved;  // no point came after the last save to a graph data file
  std::int64_t points;
};

struct Journal_graph_row {
  std::int64_t id;
  int position;  // 0-based row of the graph list
  std::uint32_t address;
  int value_number;      // 1: R, 2: T, 0: not linked
  std::uint32_t colour;  // 0x00BBGGRR
  bool visible;
};

struct Journal_point_row {
  std::int64_t graph;
  double t;                            // X in days, bit for bit as the chart held it
  double value;                        // Y, bit for bit
  std::optional<std::int64_t> utc_ms;  // wall-clock time of the reply; none for opened files
  std::int64_t rowid = 0;              // its place in insertion order
};

class Journal_reader {
 public:
  // Opens read-only. Throws Journal_error for a missing file, Journal_unreadable for a file that
  // is not SQLite, damaged, not a journal or of a newer schema.
  explicit Journal_reader(const std::filesystem::path& file);
  ~Journal_reader();
  Journal_reader(Journal_reader&&) noexcept;
  Journal_reader& operator=(Journal_reader&&) noexcept;

  std::vector<Journal_recording> recordings() const;                    // oldest first
  std::vector<Journal_graph_row> graphs(std::int64_t recording) const;  // by position
  // Every point of the recording in insertion order; throws Journal_error on a read failure
  // (Journal_unreadable when the file turns out damaged).
  void points(std::int64_t recording, const std::function<void(const Journal_point_row&)>& f) const;
  // The points of the recording inserted after rowid `after` (0: all), in insertion order; an
  // index range, so following a recording that grows costs what is new only.
  void points_after(std::int64_t recording, std::int64_t after,
                    const std::function<void(const Journal_point_row&)>& f) const;
  // The newest recording's id (the one a running program writes into), none when there is none.
  std::optional<std::int64_t> newest_recording() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
