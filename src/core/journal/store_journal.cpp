/*
 * Follows the data store and turns its changes into calls on the journal writer: recordings, graph
 * rows, points and events. ids_ ties each known series to its journal id, and recording_ is 0
 * while none is open. begin() starts a recording and sends the graph rows, which have to go out
 * before the points that refer to them. restore() takes up an earlier recording under its own id,
 * and finish() commits and may give up the writer.
 */
#include "core/journal/store_journal.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <span>

#include "core/journal/recording_load.h"

Store_journal::Store_journal(std::unique_ptr<Journal_writer> writer, Wall_clock clock,
                             std::string program_version)
    : writer_(std::move(writer)), clock_(std::move(clock)), version_(std::move(program_version)) {}

Store_journal::~Store_journal() = default;

std::int64_t Store_journal::graph_id(const Data_ptr& g) const {
  const auto it = ids_.find(g.get());
  // A graph made at the address of a deleted one is a new graph.
  if (it == ids_.end() || it->second.graph.lock() != g) return 0;
  return it->second.id;
}

void Store_journal::values_added(const Data_store& store, const Measurement& m) {
  if (!writer_) return;
  if (recording_ == 0) begin(store);
  // The first values after a save make the recording unsaved, so restorable_recording() can pick
  // it again. The flag limits this to one writer call, not one for each measurement.
  if (saved_) {
    saved_ = false;
    writer_->set_saved(recording_, false);
  }
  const std::int64_t utc_ms = m.when ? m.when->utc_ms : clock_();
  std::array<Journal_point, std::tuple_size_v<decltype(m.values())>> points{};
  // Counts only the values whose graph is in the store, so a skipped value leaves no gap in the
  // span handed to the writer.
  std::size_t n = 0;
  for (const Measurement::Value& v : m.values()) {
    const Data_ptr g = store.find(v.id);
    if (!g) continue;
    std::int64_t id = graph_id(g);
    if (id == 0) {
      // A graph the journal has not met gets its id and its row here, ahead of its first point.
      graphs_changed(store);
      id = graph_id(g);
    }
    // What Data_store::add_values stored, whatever index the point landed at.
    points[n++] = Journal_point{id, m.time, static_cast<double>(v.value), utc_ms, true};
  }
  // Together, after the graphs they belong to: a commit takes the whole reply or none of it.
  writer_->append(std::span(points.data(), n));
  // After the points just appended: the writer drops them, as every point before the resync,
  // and they come again with the rest.
  if (writer_->recreated() != recreated_seen_) resend(store);
}

void Store_journal::values_added(const Data_store& store, std::uint32_t address,
                                 const std::vector<float>& values, double t, std::int64_t utc_ms) {
  if (std::optional<Measurement> m = measurement_of(address, values)) {
    m->time = t;
    m->when = Wall_time{utc_ms, 0};
    values_added(store, *m);
  }
}

// Builds the table anew from the store: known graphs keep their id and source fields, new ones get
// an id, and deleted ones drop out when ids_ is replaced. Positions count from 0 in store order,
// so after the first of three graphs is deleted the other two become 0 and 1.
void Store_journal::graphs_changed(const Data_store& store) {
  if (!writer_ || recording_ == 0) return;
  std::unordered_map<const Data_series*, Known> ids;
  std::vector<Journal_graph_row> rows;
  int position = 0;
  for (const Data_ptr& g : store) {
    Known k{g, graph_id(g)};
    if (k.id == 0) {
      k.id = writer_->new_graph_id();
    } else {
      // at() finds the entry, since a non-zero id came from graph_id() looking up this same
      // address.
      const Known& was = ids_.at(g.get());
      k.source_index = was.source_index;
      k.source_points = was.source_points;
    }
    rows.push_back(Journal_graph_row{k.id, position++, g->id().address, g->id().value_number,
                                     g->color(), g->visible(), k.source_index});
    ids[g.get()] = std::move(k);
  }
  ids_ = std::move(ids);
  writer_->set_graphs(recording_, std::move(rows));
}

void Store_journal::begin(const Data_store& store, const std::optional<Journal_source>& source) {
  const std::int64_t now = clock_();
  recording_ = writer_->new_recording_id();
  saved_ = false;
  ids_.clear();
  events_.clear();
  // Taken before the recording starts, so that a file made anew later differs from it and leads to
  // resend().
  recreated_seen_ = writer_->recreated();
  writer_->begin_recording(
      Journal_start{recording_, now, utc_offset_minutes(now), version_, source});
  // This must come before graphs_changed(), which would otherwise treat the graphs as new and give
  // them a source_index of -1 and no source points.
  if (source) {
    // The graphs as the file gave them: known, with their points in the file.
    int index = 0;
    for (const Data_ptr& g : store) {
      ids_[g.get()] = Known{g, writer_->new_graph_id(), index++, g->count()};
    }
  }
  graphs_changed(store);
}

void Store_journal::resend(const Data_store& store) {
  // The count is noted and passed to resync() before any point is sent, as the writer drops what
  // was appended earlier.
  recreated_seen_ = writer_->recreated();
  writer_->resync(recreated_seen_);
  for (const Data_ptr& g : store) {
    const auto it = ids_.find(g.get());
    if (it == ids_.end() || it->second.graph.lock() != g) continue;
    // Points from the source file are left out: with 100 of them in a graph of 130, indexes 100 to
    // 129 are sent.
    for (int i = it->second.source_points; i < g->count(); ++i) {
      const std::optional<std::int64_t> utc = g->utc_ms(i);
      writer_->append(
          Journal_point{it->second.id, g->x(i), g->y(i), utc.value_or(0), utc.has_value()});
    }
  }
}

void Store_journal::close_current() {
  if (recording_ == 0) return;
  writer_->close_recording(recording_);
  recording_ = 0;
  ids_.clear();
  events_.clear();
}

// Needs a writer; the callers check for it. The list and the writer get the same time and text, so
// events() shows the event before it is committed.
void Store_journal::event(std::string text) {
  const std::int64_t now = clock_();
  events_.push_back(Journal_event{now, text});
  writer_->add_event(recording_, now, std::move(text));
}

void Store_journal::note(const std::string& text) {
  if (writer_ && recording_ != 0) event(text);
}

void Store_journal::record_started(const Data_store& store) {
  if (!writer_) return;
  if (recording_ == 0) begin(store);
  event("start");
}

void Store_journal::record_stopped() {
  if (!writer_) return;
  event("stop");
}

void Store_journal::record_paused() {
  if (!writer_ || recording_ == 0) return;
  event("pause");
}

void Store_journal::record_resumed() {
  if (!writer_ || recording_ == 0) return;
  event("resume");
}

void Store_journal::cleared(const Data_store& store) {
  if (!writer_) return;
  event("clear");
  close_current();
  begin(store);
}

void Store_journal::opened(const Data_store& store, const std::optional<Journal_source>& source,
                           const std::vector<Journal_event>& carried) {
  if (!writer_) return;
  close_current();
  begin(store, source);
  // Has to follow begin(), which empties events_. The carried events keep their own times and
  // stand before "open".
  for (const Journal_event& e : carried) {
    events_.push_back(e);
    writer_->add_event(recording_, e.utc_ms, e.text);
  }
  event("open");
  // What was just opened is what the file holds.
  saved_ = true;
  writer_->set_saved(recording_, true);
}

void Store_journal::saved() {
  if (!writer_) return;
  if (recording_ == 0) return;
  saved_ = true;
  writer_->set_saved(recording_, true);
  event("save");
}

Recording_load Store_journal::restore(const Journal_reader& reader,
                                      const Journal_recording& recording, Data_store& store,
                                      const Ksv::Progress& progress) {
  Recording_load load = load_recording(reader, recording, store, progress);
  // A cancelled load returns before any member changes: the journal stays on the recording it had,
  // and only `store` is partly filled.
  if (!writer_ || load.cancelled) return load;
  std::unordered_map<const Data_series*, Known> ids;
  for (const Journal_graph_row& r : reader.graphs(recording.id)) {
    const auto g = load.by_id.find(r.id);
    // A row without a loaded graph stays out of the table, and so out of the rows that
    // graphs_changed() sends below.
    if (g == load.by_id.end()) continue;
    const auto from_file = load.source_points.find(g->second.get());
    // A graph whose file points are missing (the file gone or changed) has the journal's only.
    ids[g->second.get()] = Known{g->second, r.id, r.source_index,
                                 from_file == load.source_points.end() ? 0 : from_file->second};
  }
  recording_ = recording.id;
  saved_ = false;
  ids_ = std::move(ids);
  events_ = reader.events(recording.id);
  recreated_seen_ = writer_->recreated();
  // Passes on the recording's own id, start time, offset and version, where begin() would make new
  // ones.
  writer_->begin_recording(
      Journal_start{recording.id, recording.started_utc_ms, recording.utc_offset_min,
                    recording.program_version, recording.source},
      true);
  // The positions as the store has them now (rows may have had gaps).
  graphs_changed(store);
  event("restore");
  return load;
}

// Works on the given id and leaves recording_ and events_ alone; event() would write to the open
// recording instead.
void Store_journal::discard(std::int64_t recording) {
  if (!writer_) return;
  writer_->add_event(recording, clock_(), "close");
  writer_->close_recording(recording);
}

bool Store_journal::finish(bool keep_open, std::chrono::milliseconds limit) {
  if (!writer_) return true;
  // With `keep_open` the recording gets no "close" event and stays open, which
  // restorable_recording() looks for at the next start.
  if (!keep_open && recording_ != 0) {
    event("close");
    close_current();
  }
  // Once the writer is let go, writer_ is null: later calls do nothing, and another finish()
  // returns true.
  const Journal_writer::End end = writer_->finish_or_let_go(limit);
  kept_ = end.kept;
  // Let go: it frees itself once off the disk.
  if (end.let_go) static_cast<void>(writer_.release());
  return end.committed;
}

// Searches from the back and takes the first match, so it is the newest only if the list runs from
// oldest to newest.
std::optional<Journal_recording> restorable_recording(const std::vector<Journal_recording>& recs) {
  for (auto it = recs.rbegin(); it != recs.rend(); ++it)
    if (it->open && !it->saved && it->points > 0) return *it;
  return std::nullopt;
}

int utc_offset_minutes(std::int64_t utc_ms) {
  const std::time_t t = static_cast<std::time_t>(utc_ms / 1000);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // The offset belongs to that moment, daylight saving included: 7200 seconds give 120, and -12600
  // give -210.
  return static_cast<int>(tm.tm_gmtoff / 60);
}

std::string journal_time_text(std::int64_t utc_ms, int offset_min) {
  using namespace std::chrono;
  // The offset is added first and the sum read as a calendar time, so the machine's own zone plays
  // no part: 0 at offset 180 gives "01.01.1970 3:00".
  const sys_time<milliseconds> local{milliseconds(utc_ms + std::int64_t{offset_min} * 60000)};
  // floor, not truncation, keeps the time of day from going negative before 1970: -1 ms falls on
  // 31.12.1969 at 23:59.
  const sys_days day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{local - day};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d %d:%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
  return buf;
}
