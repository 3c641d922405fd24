/*
 * Once a recording exists, a poll either refills the store or adds the points past the last rowid
 * seen. The reader is opened by the first poll that finds the file and kept until a Journal_error
 * drops it.
 */
#include "core/journal/journal_follower.h"

#include "core/journal/journal_reader.h"
#include "core/journal/recording_load.h"

Journal_follower::Journal_follower(std::filesystem::path file) : file_(std::move(file)) {}

Journal_follower::~Journal_follower() = default;

Journal_follower::Update Journal_follower::poll(Data_store& store) {
  try {
    if (!reader_) {
      if (!std::filesystem::exists(file_)) return {};
      reader_ = std::make_unique<Journal_reader>(file_);
    }
    const std::optional<std::int64_t> newest = reader_->newest_recording();
    if (!newest) return {};
    // Graphs are compared by row count alone, so a changed colour or visibility does not bring a
    // reload.
    if (newest != recording_ || reader_->graphs(*newest).size() != graph_rows_)
      return reload(store, *newest);
    return Update{false, read_points()};
  } catch (const Journal_error&) {
    // Being moved aside, or half-made: opened again at the next poll.
    reader_.reset();
    return {};
  }
}

Journal_follower::Update Journal_follower::reload(Data_store& store, std::int64_t recording) {
  // Filled aside and swapped in after the rows are read, so a Journal_error while reading them
  // leaves the store and the followed recording as they were.
  Data_store fresh(store.chart(), store.click_handler());
  std::unordered_map<std::int64_t, Data_ptr> graphs;
  const auto rows = reader_->graphs(recording);
  for (const Journal_graph_row& r : rows) {
    const Data_ptr g = fresh.append(Series_id{r.address, r.value_number});
    g->set_color(r.colour);
    g->set_visible(r.visible);
    graphs[r.id] = g;
  }
  for (const Journal_recording& r : reader_->recordings())
    if (r.id == recording) fresh.set_utc_offset_min(r.utc_offset_min);
  store.swap(fresh);
  graphs_.swap(graphs);
  recording_ = recording;
  graph_rows_ = rows.size();
  last_rowid_ = 0;
  return Update{true, read_points()};
}

std::size_t Journal_follower::read_points() {
  std::size_t n = 0;
  reader_->points_after(*recording_, last_rowid_, [&](const Journal_point_row& p) {
    // Moves on even past a point that is not added, so the next poll does not read it again.
    last_rowid_ = p.rowid;
    if (add_journal_point(graphs_, p)) ++n;
  });
  return n;
}
