#include "core/journal/store_journal.h"

#include <chrono>
#include <cstdio>
#include <ctime>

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
  if (saved_) {
    saved_ = false;
    writer_->set_saved(recording_, false);
  }
  const std::int64_t utc_ms = m.when ? m.when->utc_ms : clock_();
  for (const Measurement::Value& v : m.values()) {
    const Data_ptr g = store.find(v.id);
    if (!g) continue;
    std::int64_t id = graph_id(g);
    if (id == 0) {
      graphs_changed(store);
      id = graph_id(g);
    }
    // What Data_store::add_values stored, whatever index the point landed at.
    writer_->append(Journal_point{id, m.time, static_cast<double>(v.value), utc_ms, true});
  }
}

void Store_journal::values_added(const Data_store& store, std::uint32_t address,
                                 const std::vector<float>& values, double t, std::int64_t utc_ms) {
  if (std::optional<Measurement> m = measurement_of(address, values)) {
    m->time = t;
    m->when = Wall_time{utc_ms, 0};
    values_added(store, *m);
  }
}

void Store_journal::graphs_changed(const Data_store& store) {
  if (!writer_ || recording_ == 0) return;
  std::unordered_map<const Data_series*, Known> ids;
  std::vector<Journal_graph_row> rows;
  int position = 0;
  for (const Data_ptr& g : store) {
    std::int64_t id = graph_id(g);
    if (id == 0) id = writer_->new_graph_id();
    ids[g.get()] = Known{g, id};
    rows.push_back(Journal_graph_row{id, position++, g->id().address, g->id().value_number,
                                     g->color(), g->visible()});
  }
  ids_ = std::move(ids);
  writer_->set_graphs(recording_, std::move(rows));
}

void Store_journal::begin(const Data_store& store) {
  const std::int64_t now = clock_();
  recording_ = writer_->new_recording_id();
  saved_ = false;
  ids_.clear();
  writer_->begin_recording(Journal_start{recording_, now, utc_offset_minutes(now), version_});
  graphs_changed(store);
}

void Store_journal::close_current() {
  if (recording_ == 0) return;
  writer_->close_recording(recording_);
  recording_ = 0;
  ids_.clear();
}

void Store_journal::event(const char* text) { writer_->add_event(recording_, clock_(), text); }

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

void Store_journal::opened(const Data_store& store) {
  if (!writer_) return;
  close_current();
  begin(store);
  event("open");
  for (const Data_ptr& g : store) {
    const int n = g->count();
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      x[static_cast<std::size_t>(i)] = g->x(i);
      y[static_cast<std::size_t>(i)] = g->y(i);
    }
    writer_->append_untimed(graph_id(g), std::move(x), std::move(y));
  }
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

void Store_journal::restore(const Journal_reader& reader, const Journal_recording& recording,
                            Data_store& store) {
  const auto by_id = load_recording(reader, recording, store);
  if (!writer_) return;
  std::unordered_map<const Data_series*, Known> ids;
  for (const auto& [id, g] : by_id) ids[g.get()] = Known{g, id};
  recording_ = recording.id;
  saved_ = false;
  ids_ = std::move(ids);
  writer_->begin_recording(Journal_start{recording.id, recording.started_utc_ms,
                                         recording.utc_offset_min, recording.program_version},
                           true);
  // The positions as the store has them now (rows may have had gaps).
  graphs_changed(store);
  event("restore");
}

void Store_journal::discard(std::int64_t recording) {
  if (!writer_) return;
  writer_->add_event(recording, clock_(), "close");
  writer_->close_recording(recording);
}

void Store_journal::finish(bool keep_open) {
  if (!writer_) return;
  if (!keep_open && recording_ != 0) {
    event("close");
    close_current();
  }
  writer_->finish();
}

std::optional<Journal_recording> restorable_recording(const std::vector<Journal_recording>& recs) {
  for (auto it = recs.rbegin(); it != recs.rend(); ++it)
    if (it->open && !it->saved && it->points > 0) return *it;
  return std::nullopt;
}

int utc_offset_minutes(std::int64_t utc_ms) {
  const std::time_t t = static_cast<std::time_t>(utc_ms / 1000);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

std::string journal_time_text(std::int64_t utc_ms, int offset_min) {
  using namespace std::chrono;
  const sys_time<milliseconds> local{milliseconds(utc_ms + std::int64_t{offset_min} * 60000)};
  const sys_days day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{local - day};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d %d:%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
  return buf;
}
