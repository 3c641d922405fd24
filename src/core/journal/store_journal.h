#pragma once
// The journal following the main data store: the recording that is open, the graph row that
// each graph of the store is, and every point as it is stored. "Очистка" and opening a file
// close the recording and begin a new one; a save marks it saved. Without a writer (no journal
// this run) every call does nothing. GUI thread only; the writer does the disk work.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/data/data_series.h"
#include "core/data/measurement.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recording_load.h"

class Store_journal {
 public:
  using Wall_clock = std::function<std::int64_t()>;  // UTC milliseconds

  // `writer` may be null.
  Store_journal(std::unique_ptr<Journal_writer> writer, Wall_clock clock,
                std::string program_version);
  ~Store_journal();

  bool active() const { return writer_ != nullptr; }
  Journal_writer* writer() { return writer_.get(); }
  // The recording being written, 0 when none is open yet.
  std::int64_t recording() const { return recording_; }

  // After Data_store::add_values(m): the points it stored, as the chart holds them, with the
  // measurement's wall-clock time (the journal's clock when it has none).
  void values_added(const Data_store& store, const Measurement& m);
  // The same for the reply form of Data_store::add_values.
  void values_added(const Data_store& store, std::uint32_t address,
                    const std::vector<float>& values, double t, std::int64_t utc_ms);
  // Graphs were added, deleted, linked, recoloured, shown or hidden.
  void graphs_changed(const Data_store& store);
  // "Запись" / "Стоп": a recording is begun when none is open.
  void record_started(const Data_store& store);
  void record_stopped();
  // A recording waits for its lost adapter, and goes on when it is back.
  void record_paused();
  void record_resumed();
  // An alarm raised, cleared or acknowledged, a line stable or not: an events row of the open
  // recording (nothing while none is open).
  void note(const std::string& text);
  // The values were cleared, or a file was opened into the store: the recording is closed and a
  // new one begun. An opened file's points stay in the file: the recording refers to it
  // (`source`, none when it cannot be described: then they are not in the journal at all).
  void cleared(const Data_store& store);
  // `carried`: the events the opened file brings (a recording file's), kept as the new
  // recording's first ones.
  void opened(const Data_store& store, const std::optional<Journal_source>& source,
              const std::vector<Journal_event>& carried = {});
  void saved();
  // The events of the open recording as its events rows hold them (also those the writer has
  // not committed yet), oldest first; none without a journal.
  const std::vector<Journal_event>& events() const { return events_; }

  // Reads the recording (its source file again, its graphs and points with their wall-clock
  // times) into `store` (which should be empty) and, unless cancelled, goes on writing into it.
  // Throws Journal_error.
  Recording_load restore(const Journal_reader& reader, const Journal_recording& recording,
                         Data_store& store, const Ksv::Progress& progress = {});
  // Closes a recording of an earlier run, keeping it.
  void discard(std::int64_t recording);
  // At the end of the program: closes the recording unless `keep_open` (it is then restorable),
  // and commits everything, waiting `limit` at most; false when the last commit was cut off or
  // failed (kept() tells what was kept for the next start). A writer still on the disk then is
  // let go: the journal is no longer active.
  bool finish(bool keep_open, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
  const Journal_writer::Kept& kept() const { return kept_; }

 private:
  struct Known {
    std::weak_ptr<Data_series> graph;
    std::int64_t id;
    int source_index = -1;  // in the recording's source file
    int source_points = 0;  // its first points, from that file
  };
  void begin(const Data_store& store, const std::optional<Journal_source>& source = {});
  // The file was made anew: every point of the open recording again.
  void resend(const Data_store& store);
  void close_current();
  void event(std::string text);
  std::int64_t graph_id(const Data_ptr& g) const;

  std::unique_ptr<Journal_writer> writer_;
  Wall_clock clock_;
  std::string version_;
  std::int64_t recording_ = 0;
  bool saved_ = false;
  std::uint64_t recreated_seen_ = 0;
  Journal_writer::Kept kept_;
  std::unordered_map<const Data_series*, Known> ids_;
  std::vector<Journal_event> events_;
};

// The recording a start-up offers to restore: the newest one left open (the program did not end
// normally) with points that were never saved; none when there is no such recording.
std::optional<Journal_recording> restorable_recording(const std::vector<Journal_recording>& recs);

// Local time minus UTC at `utc_ms`, in minutes.
int utc_offset_minutes(std::int64_t utc_ms);
// "dd.mm.yyyy h:nn" of a UTC time shown at the given offset.
std::string journal_time_text(std::int64_t utc_ms, int offset_min);
