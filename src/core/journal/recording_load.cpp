#include "core/journal/recording_load.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/data/graph_file.h"

std::optional<Journal_recording> find_recording(const std::vector<Journal_recording>& list,
                                                std::int64_t id) {
  for (const Journal_recording& r : list) {
    if (r.id == id) return r;
  }
  return std::nullopt;
}

namespace {

using Graph_index = std::vector<std::pair<std::int64_t, Data_series*>>;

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
  const Ksv::Graph_load_result r =
      Ksv::load_graph_file(recording.source->path, store, file_progress);
  if (r.cancelled) return false;
  if (!r.opened || !r.good) {
    out.source_unreadable = true;
    store.rearrange({});
  }
  from_file.assign(store.begin(), store.end());
  return true;
}

// The journal's graphs in its order, taking the file's graph where one came from the file.
void place_graphs(const std::vector<Journal_graph_row>& rows, std::vector<Data_ptr>& from_file,
                  Data_store& store, Recording_load& out) {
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
}

void add_batch(const Graph_index& graphs, const std::vector<Journal_point_row>& batch) {
  for (const Journal_point_row& p : batch) {
    const auto it = std::lower_bound(graphs.begin(), graphs.end(), p.graph,
                                     [](const std::pair<std::int64_t, Data_series*>& e,
                                        std::int64_t id) { return e.first < id; });
    if (it == graphs.end() || it->first != p.graph) continue;
    Data_series* g = it->second;
    if (p.utc_ms)
      g->add_point(p.t, p.value, *p.utc_ms);
    else
      g->add_point(p.t, p.value);
  }
}

// The journal's points onto their graphs; false when the progress cancelled.
bool read_points(const Journal_reader& reader, std::int64_t recording, const Graph_index& graphs,
                 const Ksv::Progress& progress, std::uint64_t done, std::uint64_t total) {
  // The database is read on a thread of its own while this one fills the lines: a batch or two
  // in flight, so the memory stays that of the lines.
  constexpr std::size_t batch_points = 65536;
  constexpr std::size_t in_flight = 2;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<Journal_point_row>> ready;
  bool finished = false, stop = false;
  std::exception_ptr failure;
  std::thread producer([&] {
    try {
      reader.point_batches(recording, batch_points,
                           [&](const std::vector<Journal_point_row>& batch) {
                             std::unique_lock lock(mutex);
                             changed.wait(lock, [&] { return stop || ready.size() < in_flight; });
                             if (stop) return false;
                             ready.push_back(batch);
                             changed.notify_all();
                             return true;
                           });
    } catch (...) {
      std::lock_guard lock(mutex);
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    finished = true;
    changed.notify_all();
  });
  const auto end_producer = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    producer.join();
  };
  bool whole = true;
  try {
    for (;;) {
      std::vector<Journal_point_row> batch;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished || !ready.empty(); });
        if (ready.empty()) break;
        batch = std::move(ready.front());
        ready.pop_front();
        changed.notify_all();
      }
      add_batch(graphs, batch);
      done += batch.size();
      if (progress && !progress(done, total)) {
        whole = false;
        break;
      }
    }
  } catch (...) {
    end_producer();
    throw;
  }
  end_producer();
  if (failure) std::rethrow_exception(failure);
  return whole;
}

}  // namespace

Recording_load load_recording(const Journal_reader& reader, const Journal_recording& recording,
                              Data_store& store, const Ksv::Progress& progress) {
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
  place_graphs(rows, from_file, store, out);
  // The points keep their wall-clock times (for the clock axis and the CSV export).
  store.set_utc_offset_min(recording.utc_offset_min);
  // The graphs by journal id in a sorted vector: a few, looked up at every point.
  Graph_index graphs;
  for (const auto& [id, g] : out.by_id) graphs.emplace_back(id, g.get());
  std::sort(graphs.begin(), graphs.end());
  out.cancelled = !read_points(reader, recording.id, graphs, progress, source_points, total);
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
