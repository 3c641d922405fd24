#include "core/journal/journal_reader.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/journal/journal_schema.h"
#include "core/journal/sqlite_db.h"

struct Journal_reader::Impl {
  std::filesystem::path file;
  std::unique_ptr<Sqlite_db> db;
  std::int64_t version = Journal_schema::version;
  bool snapshot = false;
};

namespace {

bool unreadable_code(int code) {
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT;
}

// Failures of SQLite as the reader's errors, naming the file.
template <class F>
auto reading(const std::filesystem::path& file, F&& f) {
  try {
    return f();
  } catch (const Journal_unreadable& e) {
    throw Journal_unreadable(file.string() + ": " + e.what());
  } catch (const Sqlite_failure& e) {
    const std::string text = file.string() + ": " + e.what();
    if (unreadable_code(e.code())) throw Journal_unreadable(text);
    throw Journal_error(text);
  }
}

std::unique_ptr<Sqlite_db> checked(std::unique_ptr<Sqlite_db> db) {
  Journal_schema::check(*db, 1);
  return db;
}

// A restore reads the file from end to end: mapped, its pages are not copied one by one.
void map_file(Sqlite_db& db) { db.exec("PRAGMA mmap_size = 1073741824"); }

// Another connection to the file as the reader has it (the log shared or the file alone).
std::unique_ptr<Sqlite_db> another_connection(const std::filesystem::path& file, bool snapshot) {
  auto db = snapshot ? std::make_unique<Sqlite_db>(file, Sqlite_db::Immutable{})
                     : std::make_unique<Sqlite_db>(file, SQLITE_OPEN_READONLY);
  map_file(*db);
  return db;
}

// What the reading threads share: the stretches handed out, the ones read and waiting in
// order, the buffers given back, and the first failure.
struct Piece_queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t in_flight = 1;    // stretches taken and not handed over, at most
  std::size_t next_claim = 0;   // the next stretch a thread takes
  std::size_t next_handed = 0;  // the next stretch the caller takes
  std::vector<std::unique_ptr<Journal_point_piece>> ready;  // by stretch, until handed over
  std::vector<std::unique_ptr<Journal_point_piece>> spare;
  std::exception_ptr failure;
  bool stop = false;
};

// Stops the reading threads and joins them, however the reading ends.
struct Joiner {
  Piece_queue& q;
  std::vector<std::thread>& pool;
  ~Joiner() {
    {
      std::lock_guard lock(q.mutex);
      q.stop = true;
    }
    q.changed.notify_all();
    for (std::thread& t : pool) t.join();
  }
};

// The graph ids of the list being read with their index in it, sorted: a few, looked up at
// every row.
using Graph_slots = std::vector<std::pair<std::int64_t, std::uint32_t>>;

// A recording's rowid range cut into stretches of `rows`.
struct Stretches {
  bool v1 = false;
  std::size_t graphs = 0;
  std::int64_t started = 0, first = 0, last = -1;
  std::size_t rows = 1, count = 0;
};

// Stretch k of the points into `out`, graph by graph.
void read_stretch(Sqlite_stmt& s, const Stretches& st, const Graph_slots& ids, std::size_t k,
                  Journal_point_piece& out) {
  const std::int64_t from = st.first + static_cast<std::int64_t>(k * st.rows);
  const std::int64_t to =
      std::min<std::int64_t>(st.last, from + static_cast<std::int64_t>(st.rows) - 1);
  out.graphs.resize(st.graphs);
  out.points = 0;
  for (Journal_point_piece::Graph_points& g : out.graphs) {
    g.t.clear();
    g.value.clear();
    g.utc_ms.clear();
  }
  s.reset();
  s.bind(1, from).bind(2, to);
  while (s.step()) {
    const std::int64_t id = s.int64(0);
    const auto it = std::lower_bound(ids.begin(), ids.end(), id,
                                     [](const std::pair<std::int64_t, std::uint32_t>& e,
                                        std::int64_t v) { return e.first < v; });
    if (it == ids.end() || it->first != id) continue;
    Journal_point_piece::Graph_points& g = out.graphs[it->second];
    double t, value;
    std::optional<std::int64_t> utc;
    if (st.v1) {
      t = s.is_null(4) ? s.real(1) : Journal_schema::from_bits(s.int64(4));
      value = s.is_null(5) ? s.real(2) : Journal_schema::from_bits(s.int64(5));
      if (!s.is_null(3)) utc = s.int64(3);
    } else {
      t = Sqlite_stmt::exact(s.value(1));
      value = Sqlite_stmt::exact(s.value(2));
      sqlite3_value* const dms = s.value(3);
      if (sqlite3_value_type(dms) != SQLITE_NULL)
        utc = Journal_schema::utc_of(sqlite3_value_int64(dms), st.started, t);
    }
    g.t.push_back(t);
    g.value.push_back(value);
    g.utc_ms.push_back(utc);
    ++out.points;
  }
}

// One reading thread on a connection of its own: stretch after stretch, never more than
// `q.in_flight` ahead of the caller, until all are read or the reading stops. Its failure goes
// to the caller.
void read_stretches(const std::filesystem::path& file, bool snapshot, const Stretches& st,
                    const Graph_slots& ids, Piece_queue& q) {
  try {
    reading(file, [&] {
      const std::unique_ptr<Sqlite_db> db = another_connection(file, snapshot);
      Sqlite_stmt s(*db, st.v1 ? "SELECT graph, t, value, utc_ms, t_bits, value_bits FROM points "
                                 "WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid"
                               : "SELECT graph, t, value, utc_dms FROM points "
                                 "WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
      for (;;) {
        std::unique_ptr<Journal_point_piece> buffer;
        std::size_t k = 0;
        {
          std::unique_lock lock(q.mutex);
          q.changed.wait(lock, [&] {
            return q.stop || q.next_claim >= st.count || q.next_claim < q.next_handed + q.in_flight;
          });
          if (q.stop || q.next_claim >= st.count) return 0;
          k = q.next_claim++;
          if (!q.spare.empty()) {
            buffer = std::move(q.spare.back());
            q.spare.pop_back();
          }
        }
        if (!buffer) buffer = std::make_unique<Journal_point_piece>();
        read_stretch(s, st, ids, k, *buffer);
        std::lock_guard lock(q.mutex);
        q.ready[k] = std::move(buffer);
        q.changed.notify_all();
      }
    });
  } catch (...) {
    std::lock_guard lock(q.mutex);
    if (!q.failure) q.failure = std::current_exception();
    q.stop = true;
    q.changed.notify_all();
  }
}

}  // namespace

Journal_reader::Journal_reader(const std::filesystem::path& file)
    : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw Journal_error(file.string() + ": " +
                        std::make_error_code(std::errc::no_such_file_or_directory).message());
  reading(file, [&] {
    try {
      impl_->db = checked(std::make_unique<Sqlite_db>(file, SQLITE_OPEN_READONLY));
    } catch (const Sqlite_failure& e) {
      // The log needs its shared memory even to be read; where that cannot be made (a folder
      // the user cannot write), the database file alone is read as it is.
      if (unreadable_code(e.code())) throw;
      impl_->db = checked(std::make_unique<Sqlite_db>(file, Sqlite_db::Immutable{}));
      impl_->snapshot = true;
    }
    impl_->version = impl_->db->scalar_int("PRAGMA user_version");
    map_file(*impl_->db);
    return 0;
  });
}

Journal_reader::~Journal_reader() = default;
Journal_reader::Journal_reader(Journal_reader&&) noexcept = default;
Journal_reader& Journal_reader::operator=(Journal_reader&&) noexcept = default;

bool Journal_reader::snapshot() const { return impl_->snapshot; }

std::vector<Journal_recording> Journal_reader::recordings() const {
  return reading(impl_->file, [&] {
    std::vector<Journal_recording> out;
    // Schema 1 kept no counts: they are counted there.
    const char* sql =
        impl_->version >= 2
            ? "SELECT id, started_utc_ms, utc_offset_min, program_version, state, saved, points, "
              "source_path, source_size, source_mtime_ns, source_hash, source_points "
              "FROM recording ORDER BY id"
            : "SELECT r.id, r.started_utc_ms, r.utc_offset_min, r.program_version, r.state, "
              "r.saved, (SELECT count(*) FROM points p WHERE p.graph IN "
              "(SELECT g.id FROM graph g WHERE g.recording = r.id)), NULL, NULL, NULL, NULL, 0 "
              "FROM recording r ORDER BY r.id";
    Sqlite_stmt s(*impl_->db, sql);
    while (s.step()) {
      Journal_recording r{s.int64(0),
                          s.int64(1),
                          static_cast<int>(s.int64(2)),
                          s.text(3),
                          s.text(4) != "closed",
                          s.int64(5) != 0,
                          s.int64(6),
                          std::nullopt};
      if (!s.is_null(7))
        r.source = Journal_source{s.text(7), s.int64(8), s.int64(9), s.text(10), s.int64(11)};
      out.push_back(std::move(r));
    }
    return out;
  });
}

std::vector<Journal_graph_row> Journal_reader::graphs(std::int64_t recording) const {
  return reading(impl_->file, [&] {
    std::vector<Journal_graph_row> out;
    const char* sql =
        impl_->version >= 2
            ? "SELECT id, position, address, value_number, colour, visible, source_index, points "
              "FROM graph WHERE recording = ? ORDER BY position, id"
            : "SELECT id, position, address, value_number, colour, visible, NULL, "
              "(SELECT count(*) FROM points p WHERE p.graph = graph.id) "
              "FROM graph WHERE recording = ? ORDER BY position, id";
    Sqlite_stmt s(*impl_->db, sql);
    s.bind(1, recording);
    while (s.step()) {
      out.push_back(Journal_graph_row{
          s.int64(0), static_cast<int>(s.int64(1)), static_cast<std::uint32_t>(s.int64(2)),
          static_cast<int>(s.int64(3)), static_cast<std::uint32_t>(s.int64(4)), s.int64(5) != 0,
          s.is_null(6) ? -1 : static_cast<int>(s.int64(6)), s.int64(7)});
    }
    return out;
  });
}

std::vector<Journal_event> Journal_reader::events(std::int64_t recording) const {
  return reading(impl_->file, [&] {
    std::vector<Journal_event> out;
    Sqlite_stmt s(*impl_->db, "SELECT utc_ms, text FROM events WHERE recording = ? ORDER BY rowid");
    s.bind(1, recording);
    while (s.step()) out.push_back(Journal_event{s.int64(0), s.text(1)});
    return out;
  });
}

void Journal_reader::points(std::int64_t recording,
                            const std::function<void(const Journal_point_row&)>& f) const {
  points_after(recording, 0, f);
}

void Journal_reader::points_after(std::int64_t recording, std::int64_t after,
                                  const std::function<void(const Journal_point_row&)>& f) const {
  scan(recording, after, 4096, [&](const std::vector<Journal_point_row>& batch) {
    for (const Journal_point_row& p : batch) f(p);
    return true;
  });
}

void Journal_reader::scan(
    std::int64_t recording, std::int64_t after, std::size_t batch,
    const std::function<bool(const std::vector<Journal_point_row>&)>& f) const {
  if (batch == 0) batch = 1;
  const std::vector<Journal_graph_row> graphs = this->graphs(recording);
  // The recording's graph ids, a few: a sorted vector searched beats a hash here.
  std::vector<std::int64_t> ids;
  for (const Journal_graph_row& g : graphs) ids.push_back(g.id);
  std::sort(ids.begin(), ids.end());
  const auto is_ours = [&](std::int64_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
  };
  reading(impl_->file, [&] {
    const bool v1 = impl_->version < 2;
    std::int64_t started = 0, first = 0, last = -1;
    if (!v1) {
      Sqlite_stmt r(*impl_->db,
                    "SELECT started_utc_ms, coalesce(first_point, 0), coalesce(last_point, -1) "
                    "FROM recording WHERE id = ?");
      r.bind(1, recording);
      if (r.step()) {
        started = r.int64(0);
        first = r.int64(1);
        last = r.int64(2);
      }
    }
    // The recording's rowid range from `after` on, in order: one pass over its pages, the other
    // recordings' points met inside it skipped (schema 1: "+graph", a scan in rowid order, not a
    // walk of the graph index and a sort).
    Sqlite_stmt s(*impl_->db,
                  v1 ? "SELECT graph, t, value, utc_ms, t_bits, value_bits, rowid FROM points "
                       "WHERE rowid > ?2 AND +graph IN (SELECT id FROM graph WHERE recording = ?1) "
                       "ORDER BY rowid"
                     : "SELECT graph, t, value, utc_dms, rowid FROM points WHERE rowid BETWEEN ?2 "
                       "AND ?3 ORDER BY rowid");
    if (v1)
      s.bind(1, recording).bind(2, after);
    else
      s.bind(2, std::max(first, after + 1)).bind(3, last);
    std::vector<Journal_point_row> rows;
    rows.reserve(std::min<std::size_t>(batch, 1 << 16));
    Journal_point_row row{};
    while (s.step()) {
      row.graph = s.int64(0);
      if (!v1 && !is_ours(row.graph)) continue;
      if (v1) {
        row.t = s.is_null(4) ? s.real(1) : Journal_schema::from_bits(s.int64(4));
        row.value = s.is_null(5) ? s.real(2) : Journal_schema::from_bits(s.int64(5));
        row.utc_ms = s.is_null(3) ? std::nullopt : std::optional<std::int64_t>(s.int64(3));
        row.rowid = s.int64(6);
      } else {
        row.t = s.exact(1);
        row.value = s.exact(2);
        row.utc_ms =
            s.is_null(3)
                ? std::nullopt
                : std::optional<std::int64_t>(Journal_schema::utc_of(s.int64(3), started, row.t));
        row.rowid = s.int64(4);
      }
      rows.push_back(row);
      if (rows.size() == batch) {
        if (!f(rows)) return 0;
        rows.clear();
      }
    }
    if (!rows.empty()) f(rows);
    return 0;
  });
}

void Journal_reader::read_pieces(std::int64_t recording,
                                 const std::vector<Journal_graph_row>& graphs,
                                 const Journal_read_options& options,
                                 const std::function<bool(const Journal_point_piece&)>& piece,
                                 const std::function<bool()>& waiting) const {
  Graph_slots ids;
  for (std::size_t i = 0; i < graphs.size(); ++i)
    ids.emplace_back(graphs[i].id, static_cast<std::uint32_t>(i));
  std::sort(ids.begin(), ids.end());
  Stretches st;
  st.v1 = impl_->version < 2;
  st.graphs = graphs.size();
  reading(impl_->file, [&] {
    // Schema 1 kept no ranges: the whole table, the other recordings' rows skipped.
    Sqlite_stmt r(*impl_->db,
                  st.v1 ? "SELECT 0, coalesce(min(rowid), 0), coalesce(max(rowid), -1) FROM points"
                        : "SELECT started_utc_ms, coalesce(first_point, 0), "
                          "coalesce(last_point, -1) FROM recording WHERE id = ?");
    if (!st.v1) r.bind(1, recording);
    if (r.step()) {
      st.started = r.int64(0);
      st.first = r.int64(1);
      st.last = r.int64(2);
    }
    return 0;
  });
  if (st.last < st.first || ids.empty()) return;
  const auto span = static_cast<std::uint64_t>(st.last - st.first) + 1;
  st.rows = options.piece_rows > 0
                ? options.piece_rows
                : static_cast<std::size_t>(std::clamp<std::uint64_t>(span / 64, 4096, 131072));
  st.count = static_cast<std::size_t>((span + st.rows - 1) / st.rows);
  unsigned threads = options.threads;
  // The calling thread mostly waits for them: a core each, up to three.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, st.count));

  Piece_queue q;
  q.ready.resize(st.count);
  q.in_flight = threads;  // read or being read, beside the one handed over
  std::vector<std::thread> pool;
  const Joiner joiner{q, pool};
  for (unsigned i = 0; i < threads; ++i)
    pool.emplace_back([&] { read_stretches(impl_->file, impl_->snapshot, st, ids, q); });
  for (std::size_t k = 0; k < st.count; ++k) {
    std::unique_ptr<Journal_point_piece> got;
    for (;;) {
      {
        std::unique_lock lock(q.mutex);
        q.changed.wait_for(lock, options.wait, [&] { return q.failure || q.ready[k]; });
        if (q.failure) std::rethrow_exception(q.failure);
        if (q.ready[k]) {
          got = std::move(q.ready[k]);
          q.next_handed = k + 1;
          q.changed.notify_all();
          break;
        }
      }
      if (waiting && !waiting()) return;
    }
    if (!piece(*got)) return;
    std::lock_guard lock(q.mutex);
    q.spare.push_back(std::move(got));
  }
}

std::optional<std::int64_t> Journal_reader::newest_recording() const {
  return reading(impl_->file, [&]() -> std::optional<std::int64_t> {
    Sqlite_stmt s(*impl_->db, "SELECT max(id) FROM recording");
    if (!s.step() || s.is_null(0)) return std::nullopt;
    return s.int64(0);
  });
}
