#pragma once
// Reading the journal of recordings (journal.sqlite, docs/file-formats.md): the recordings, the
// graphs of one and its points. Opens the file read-only, so it may run while the program
// records into it; each call sees what was committed when it began. One thread at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_error.h"

// The graph data file a recording began with (opened into the chart): its points stay in the
// file, not in the journal; a restore reads it again when it is still as it was.
struct Journal_source {
  std::string path;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::string hash;         // Ksv::file_digest of the file as opened
  std::int64_t points = 0;  // the file's points
};

struct Journal_recording {
  std::int64_t id;
  std::int64_t started_utc_ms;
  int utc_offset_min;  // local time minus UTC at the start, minutes
  std::string program_version;
  bool open;   // not closed: the program ended without closing it (crash, power cut, signal)
  bool saved;  // no point came after the last save to a graph data file
  std::int64_t points;  // in the journal (the source file's not counted)
  std::optional<Journal_source> source;
};

struct Journal_graph_row {
  std::int64_t id;
  int position;  // 0-based row of the graph list
  std::uint32_t address;
  int value_number;      // 1: R, 2: T, 0: not linked
  std::uint32_t colour;  // 0x00BBGGRR
  bool visible;
  int source_index = -1;    // the graph's index in the recording's source file; -1: none
  std::int64_t points = 0;  // its points in the journal (when read)
};

struct Journal_point_row {
  std::int64_t graph;
  double t;                            // X in days, bit for bit as the chart held it
  double value;                        // Y, bit for bit
  std::optional<std::int64_t> utc_ms;  // wall-clock time of the reply; none for opened files
  std::int64_t rowid = 0;              // its place in insertion order
};

// A stretch of a recording's points, graph by graph (the index of the graph list given), each
// graph's points in the order stored.
struct Journal_point_piece {
  struct Graph_points {
    std::vector<double> t, value;
    std::vector<std::optional<std::int64_t>> utc_ms;  // none: a point of an opened file
  };
  std::vector<Graph_points> graphs;
  std::size_t points = 0;
};

struct Journal_read_options {
  unsigned threads = 0;                // connections reading at once; 0: by the machine, 1 to 3
  std::size_t piece_rows = 0;          // rows a stretch spans; 0: by the recording's size
  std::chrono::milliseconds wait{40};  // between calls of `waiting` while nothing is read
};

// A row of the recording's events (start, stop, pause, an alarm …), as the journal keeps it.
struct Journal_event {
  std::int64_t utc_ms;
  std::string text;
  bool operator==(const Journal_event&) const = default;
};

class Journal_reader {
 public:
  // Opens read-only, never writing the database or taking the program's lock; where the
  // write-ahead log cannot be read (its files cannot be made: a folder the user cannot write),
  // as an unchanging snapshot of the database file (snapshot() tells; what only the log holds
  // is not seen). Reads the current schema and the one before it.
  // Throws Journal_error for a missing file, Journal_unreadable for a file that is not SQLite,
  // damaged, not a journal or of a newer schema.
  explicit Journal_reader(const std::filesystem::path& file);
  bool snapshot() const;
  ~Journal_reader();
  Journal_reader(Journal_reader&&) noexcept;
  Journal_reader& operator=(Journal_reader&&) noexcept;

  std::vector<Journal_recording> recordings() const;                    // oldest first
  std::vector<Journal_graph_row> graphs(std::int64_t recording) const;  // by position
  std::vector<Journal_event> events(std::int64_t recording) const;      // oldest first
  // Every point of the recording in the order it was stored; throws Journal_error on a read
  // failure (Journal_unreadable when the file turns out damaged).
  void points(std::int64_t recording, const std::function<void(const Journal_point_row&)>& f) const;
  // Every point of the recording for a restore: read on connections of their own at once,
  // each a stretch of the stored order, and handed to `piece` on the calling thread one
  // stretch after another in that order, graph by graph as `graphs` (the recording's) lists
  // them. While the next stretch is not read yet, `waiting` is called every `options.wait`.
  // Either returning false ends the reading. At most threads + 1 stretches are held at a time.
  // Throws as points() does, on the calling thread.
  void read_pieces(std::int64_t recording, const std::vector<Journal_graph_row>& graphs,
                   const Journal_read_options& options,
                   const std::function<bool(const Journal_point_piece&)>& piece,
                   const std::function<bool()>& waiting) const;
  // The points of the recording inserted after rowid `after` (0: all), in insertion order; an
  // index range, so following a recording that grows costs what is new only.
  void points_after(std::int64_t recording, std::int64_t after,
                    const std::function<void(const Journal_point_row&)>& f) const;
  // The newest recording's id (the one a running program writes into), none when there is none.
  std::optional<std::int64_t> newest_recording() const;

 private:
  // Points of the recording after rowid `after`, in batches of at most `batch`.
  void scan(std::int64_t recording, std::int64_t after, std::size_t batch,
            const std::function<bool(const std::vector<Journal_point_row>&)>& f) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
