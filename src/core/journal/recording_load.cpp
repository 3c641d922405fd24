#include "core/journal/recording_load.h"

#include <algorithm>
#include <exception>

#include "core/data/graph_file.h"
#include "core/journal/recording_kind.h"

std::optional<Journal_recording> find_recording(const std::vector<Journal_recording>& list,
                                                std::int64_t id) {
  for (const Journal_recording& r : list) {
    if (r.id == id) return r;
  }
  return std::nullopt;
}

namespace {

// An opened file as the window read it: a recording file (its one recording, clock times and
// all), else a graph data file.
Ksv::Graph_load_result read_source_file(const std::filesystem::path& path, Data_store& store,
                                        const Ksv::Progress& progress) {
  if (!Ksv::is_recording_file(path)) return Ksv::load_graph_file(path, store, progress);
  Ksv::Graph_load_result r;
  r.opened = true;
  try {
    const Journal_reader reader(path);
    const std::vector<Journal_recording> recs = reader.recordings();
    if (recs.size() != 1 || recs.front().source) return r;
    const Recording_load load = load_recording(reader, recs.front(), store, progress);
    r.cancelled = load.cancelled;
    r.good = !load.cancelled;
  } catch (const std::exception& e) {
    r.reason = e.what();
  }
  return r;
}

// The recording's source file into the store, its graphs in file order; false when the
// progress cancelled.
bool read_source(const Journal_recording& recording, Data_store& store,
                 const Ksv::Progress& progress, std::uint64_t source_points, std::uint64_t total,
                 Recording_load& out, std::vector<Data_ptr>& from_file) {
  out.source = source_state(*recording.source);
  if (out.source != Source_state::same) return true;
  Ksv::Progress file_progress;
  if (progress)
    file_progress = [&](std::uint64_t done, std::uint64_t of) {
      return progress(of ? source_points * done / of : 0, total);
    };
  const Ksv::Graph_load_result r = read_source_file(recording.source->path, store, file_progress);
  if (r.cancelled) return false;
  if (!r.opened || !r.good) {
    out.source_unreadable = true;
    store.rearrange({});
  }
  from_file.assign(store.begin(), store.end());
  return true;
}

// The journal's graphs in its order, taking the file's graph where one came from the file;
// returns them in that order.
std::vector<Data_ptr> place_graphs(const std::vector<Journal_graph_row>& rows,
                                   std::vector<Data_ptr>& from_file, Data_store& store,
                                   Recording_load& out) {
  std::vector<Data_ptr> order;
  order.reserve(rows.size());
  for (const Journal_graph_row& r : rows) {
    Data_ptr g;
    const auto i = static_cast<std::size_t>(r.source_index);
    if (r.source_index >= 0 && i < from_file.size() && from_file[i]) {
      g = std::move(from_file[i]);
      g->set_id(Series_id{r.address, r.value_number});
      out.source_points[g.get()] = g->count();
    } else {
      g = store.append(Series_id{r.address, r.value_number});
    }
    g->set_color(r.colour);
    g->set_visible(r.visible);
    // Room for the journal's points at once: the line is not copied as it grows.
    g->line().reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, r.points)));
    out.by_id[r.id] = g;
    order.push_back(g);
  }
  // The file's graphs deleted during the recording leave; the list is as the journal has it.
  store.rearrange(order);
  return order;
}

// The journal's points onto their graphs (`lines`, as the rows list them), read in stretches
// on threads of their own; false when the progress cancelled.
bool read_points(const Journal_reader& reader, std::int64_t recording,
                 const std::vector<Journal_graph_row>& rows, const std::vector<Data_ptr>& lines,
                 const Ksv::Progress& progress, const Journal_read_options& options,
                 std::uint64_t done, std::uint64_t total) {
  bool whole = true;
  const auto told = [&] { return whole = !progress || progress(done, total); };
  reader.read_pieces(
      recording, rows, options,
      [&](const Journal_point_piece& piece) {
        for (std::size_t i = 0; i < piece.graphs.size(); ++i) {
          const Journal_point_piece::Graph_points& p = piece.graphs[i];
          lines[i]->add_points(p.t.data(), p.value.data(), p.utc_ms.data(), p.t.size());
        }
        done += piece.points;
        return told();
      },
      told);
  return whole;
}

}  // namespace

Recording_load load_recording(const Journal_reader& reader, const Journal_recording& recording,
                              Data_store& store, const Ksv::Progress& progress,
                              const Journal_read_options& options) {
  Recording_load out;
  const std::vector<Journal_graph_row> rows = reader.graphs(recording.id);
  // The progress runs over the source's points and the journal's as one count.
  const std::uint64_t source_points =
      recording.source
          ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, recording.source->points))
          : 0;
  const std::uint64_t total =
      source_points + static_cast<std::uint64_t>(std::max<std::int64_t>(0, recording.points));
  std::vector<Data_ptr> from_file;
  if (recording.source &&
      !read_source(recording, store, progress, source_points, total, out, from_file)) {
    out.cancelled = true;
    return out;
  }
  const std::vector<Data_ptr> lines = place_graphs(rows, from_file, store, out);
  // The points keep their wall-clock times (for the clock axis and the CSV export).
  store.set_utc_offset_min(recording.utc_offset_min);
  out.cancelled =
      !read_points(reader, recording.id, rows, lines, progress, options, source_points, total);
  return out;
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
