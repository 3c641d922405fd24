#include "core/journal/recording_load.h"

std::optional<Journal_recording> find_recording(const std::vector<Journal_recording>& list,
                                                std::int64_t id) {
  for (const Journal_recording& r : list) {
    if (r.id == id) return r;
  }
  return std::nullopt;
}

std::unordered_map<std::int64_t, Data_ptr> load_recording(const Journal_reader& reader,
                                                          const Journal_recording& recording,
                                                          Data_store& store) {
  std::unordered_map<std::int64_t, Data_ptr> by_id;
  for (const Journal_graph_row& r : reader.graphs(recording.id)) {
    const Data_ptr g = store.append(Series_id{r.address, r.value_number});
    g->set_color(r.colour);
    g->set_visible(r.visible);
    by_id[r.id] = g;
  }
  // The points keep their wall-clock times (for the clock axis and the CSV export).
  store.set_utc_offset_min(recording.utc_offset_min);
  reader.points(recording.id, [&](const Journal_point_row& p) { add_journal_point(by_id, p); });
  return by_id;
}

bool add_journal_point(const std::unordered_map<std::int64_t, Data_ptr>& graphs,
                       const Journal_point_row& p) {
  const auto it = graphs.find(p.graph);
  if (it == graphs.end()) return false;
  if (p.utc_ms)
    it->second->add_point(p.t, p.value, *p.utc_ms);
  else
    it->second->add_point(p.t, p.value);
  return true;
}
