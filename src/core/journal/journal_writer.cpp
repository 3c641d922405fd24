#include "core/journal/journal_writer.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include "core/fileio/atomic_file.h"
#include "core/journal/journal_schema.h"
#include "core/journal/sqlite_db.h"

namespace {

// A side file larger than this is not the few seconds a close could not commit.
constexpr std::uintmax_t max_side_file = std::uintmax_t{256} << 20;

// The write-ahead log's size once a restart after a checkpoint has cut it back
// (journal_size_limit): a cycle of SQLite's automatic checkpoints, 1000 pages of 4 KiB with
// their frame headers, fits in it.
constexpr sqlite3_int64 wal_working_bytes = sqlite3_int64{4} << 20;

// The schema and the connection's settings, before any statement is prepared on it.
int set_up(Sqlite_db& db, const std::filesystem::path& file, bool durable) {
  Journal_schema::create_or_check(db);
  if (db.scalar_text("PRAGMA journal_mode = WAL") != "wal")
    throw Journal_error(file.string() + ": the write-ahead log cannot be used");
  // Every commit reaches the disk before the next one begins.
  db.exec(durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
  // A checkpoint brings the log back to this size (the commits are small; a removal is not).
  db.exec(("PRAGMA journal_size_limit = " + std::to_string(wal_working_bytes)).c_str());
  return 0;
}

// Writes the write-ahead log out to its working size with zeros, so that the commits overwrite
// blocks the file has: their fdatasync then writes their data only, not a new size of the file
// and its new blocks each time. Zeros past the last frame are no frame to SQLite, as the old
// frames past a restart of the log are not. In a write transaction: no other writer appends
// meanwhile. Best effort: on a disk too full for it the log is given back its size.
void fill_wal(sqlite3* db) {
  sqlite3_file* wal = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK ||
      wal == nullptr || wal->pMethods == nullptr)
    return;
  sqlite3_int64 size = 0;
  if (wal->pMethods->xFileSize(wal, &size) != SQLITE_OK || size >= wal_working_bytes) return;
  static const std::array<char, 64 * 1024> zeros{};
  for (sqlite3_int64 at = size; at < wal_working_bytes;) {
    const int n = static_cast<int>(
        std::min<sqlite3_int64>(static_cast<sqlite3_int64>(zeros.size()), wal_working_bytes - at));
    if (wal->pMethods->xWrite(wal, zeros.data(), n, at) != SQLITE_OK) {
      wal->pMethods->xTruncate(wal, size);
      return;
    }
    at += n;
  }
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

struct Journal_writer::Connection {
  Connection(const std::filesystem::path& file, bool durable)
      : db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
        ready(set_up(db, file, durable)),
        wal_short(durable) {
    // O_PATH: closing it leaves SQLite's locks on the file alone, as no other descriptor would.
    handle = ::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (handle >= 0 ? ::fstat(handle, &st) == 0 : ::stat(file.c_str(), &st) == 0) {
      dev = st.st_dev;
      ino = st.st_ino;
    }
  }
  ~Connection() {
    if (handle >= 0) ::close(handle);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The file at the path is still the one this connection writes (not removed or replaced).
  // Between lookups of the path, every few calls, whether the file still has a name at all
  // (removed, or replaced by a rename, it has none), which takes no walk along the path; the
  // lookups find a folder renamed away, or the file removed while linked elsewhere too.
  bool same_file(const std::filesystem::path& file) {
    struct stat st {};
    if (handle >= 0 && ++checks % 8 != 0) return ::fstat(handle, &st) == 0 && st.st_nlink > 0;
    return ::stat(file.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
  }

  Sqlite_db db;
  int ready;
  int handle = -1;
  unsigned checks = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  // Every commit's own statements, prepared once: sqlite3_exec would parse them each time.
  Sqlite_stmt begin{db, "BEGIN IMMEDIATE"};
  Sqlite_stmt commit{db, "COMMIT"};
  Sqlite_stmt insert_point{db, "INSERT INTO points (graph, t, value, utc_dms) VALUES (?, ?, ?, ?)"};
  // The rowids of a recording's points lie in its range: deletes walk that range, no index.
  Sqlite_stmt add_range{db,
                        "UPDATE recording SET points = points + ?1, first_point = "
                        "coalesce(first_point, ?2), last_point = ?3 WHERE id = ?4"};
#define KSV_RECORDING_ROW                                                                \
  " INTO recording (id, started_utc_ms, utc_offset_min, program_version, state, saved, " \
  "source_path, source_size, source_mtime_ns, source_hash, source_points) "              \
  "VALUES (?, ?, ?, ?, 'open', 0, ?, ?, ?, ?, ?)"
  // A new recording replaces a row of the same id; one that goes on keeps its row.
  Sqlite_stmt new_recording{db, "INSERT OR REPLACE" KSV_RECORDING_ROW};
  Sqlite_stmt go_on_recording{db, "INSERT OR IGNORE" KSV_RECORDING_ROW};
#undef KSV_RECORDING_ROW
  // The graph's point count stays as the journal has it.
  Sqlite_stmt put_graph{db,
                        "INSERT INTO graph (id, recording, position, address, value_number, "
                        "colour, visible, source_index) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                        "ON CONFLICT (id) DO UPDATE SET recording = excluded.recording, "
                        "position = excluded.position, address = excluded.address, "
                        "value_number = excluded.value_number, colour = excluded.colour, "
                        "visible = excluded.visible, source_index = excluded.source_index"};
  Sqlite_stmt graph_points{db, "SELECT points FROM graph WHERE id = ?"};
  Sqlite_stmt graph_ids{db, "SELECT id FROM graph WHERE recording = ?"};
  Sqlite_stmt add_points{db, "UPDATE graph SET points = ? WHERE id = ?"};
  Sqlite_stmt zero_recording{
      db, "UPDATE recording SET points = 0, first_point = NULL, last_point = NULL WHERE id = ?"};
  Sqlite_stmt zero_graphs{db, "UPDATE graph SET points = 0 WHERE recording = ?"};
  Sqlite_stmt drop_graph_points{db,
                                "DELETE FROM points WHERE rowid BETWEEN "
                                "(SELECT first_point FROM recording WHERE id = ?1) AND "
                                "(SELECT last_point FROM recording WHERE id = ?1) AND graph = ?2"};
  Sqlite_stmt drop_graph_count{db,
                               "UPDATE recording SET points = max(0, points - (SELECT points "
                               "FROM graph WHERE id = ?1)) WHERE id = (SELECT recording FROM "
                               "graph WHERE id = ?1)"};
  Sqlite_stmt drop_graph{db, "DELETE FROM graph WHERE id = ?"};
  Sqlite_stmt insert_event{db, "INSERT INTO events (recording, utc_ms, text) VALUES (?, ?, ?)"};
  Sqlite_stmt event_exists{
      db, "SELECT 1 FROM events WHERE recording IS ? AND utc_ms = ? AND text = ? LIMIT 1"};
  Sqlite_stmt recording_started{db, "SELECT started_utc_ms FROM recording WHERE id = ?"};
  Sqlite_stmt set_saved{db, "UPDATE recording SET saved = ? WHERE id = ?"};
  Sqlite_stmt set_closed{db, "UPDATE recording SET state = 'closed' WHERE id = ?"};
  Sqlite_stmt old_closed{db,
                         "SELECT id FROM recording WHERE state = 'closed' "
                         "ORDER BY id DESC LIMIT -1 OFFSET ?"};
  Sqlite_stmt oldest_closed{db,
                            "SELECT id FROM recording WHERE state = 'closed' ORDER BY id LIMIT 1"};
  // The pages in use, asked only when the file may have grown past the limit (surely_within):
  // SQLite prepares `PRAGMA page_count` anew at each step. Not the pragmas' table functions,
  // which parse theirs again on every step too.
  Sqlite_stmt page_count{db, "PRAGMA page_count"};
  Sqlite_stmt freelist_count{db, "PRAGMA freelist_count"};
  Sqlite_stmt drop_points{db,
                          "DELETE FROM points WHERE rowid BETWEEN "
                          "(SELECT first_point FROM recording WHERE id = ?1) AND "
                          "(SELECT last_point FROM recording WHERE id = ?1) AND graph IN "
                          "(SELECT id FROM graph WHERE recording = ?1)"};
  Sqlite_stmt drop_graphs{db, "DELETE FROM graph WHERE recording = ?"};
  Sqlite_stmt drop_events{db, "DELETE FROM events WHERE recording = ?"};
  Sqlite_stmt drop_recording{db, "DELETE FROM recording WHERE id = ?"};
  Sqlite_stmt recording_points{db, "SELECT points FROM recording WHERE id = ?"};
  const std::uint64_t page_bytes = static_cast<std::uint64_t>(db.scalar_int("PRAGMA page_size"));
  // The write-ahead log is to be written out to its working size (fill_wal) in the next commit;
  // only where the commits are synced, whose fdatasync it spares the file's growth.
  bool wal_short;

  // The file's page count at the last look, and this connection's count of pages written to the
  // write-ahead log then: the file has grown since by no more pages than were written.
  bool size_seen = false;
  std::uint64_t seen_pages = 0;
  int seen_written = 0;

  int pages_written() const {
    int now = 0, high = 0;
    sqlite3_db_status(db.get(), SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 0);
    return now;
  }
  // The file cannot be larger than `limit` bytes: no statement, no lock.
  bool surely_within(std::uint64_t limit) const {
    const int written = pages_written();
    return size_seen && written >= seen_written &&
           (seen_pages + static_cast<std::uint64_t>(written - seen_written)) * page_bytes <= limit;
  }
  // The pages in use take more than `limit` bytes; the file's size is kept for surely_within.
  // The free pages are asked only when the file alone is larger.
  bool past(std::uint64_t limit) {
    const auto value = [](Sqlite_stmt& s) {
      const std::int64_t v = s.step() ? s.int64(0) : 0;
      s.reset();
      return static_cast<std::uint64_t>(std::max<std::int64_t>(v, 0));
    };
    const int written = pages_written();
    const std::uint64_t pages = value(page_count);
    size_seen = true;
    seen_pages = pages;
    seen_written = written;
    if (pages * page_bytes <= limit) return false;
    const std::uint64_t free = value(freelist_count);
    return (pages - std::min(free, pages)) * page_bytes > limit;
  }
};

// The side file: "KSVJPEND", a version, the payload's length, the payload, its FNV-1a digest;
// little-endian. The payload: the generation whose resync ends the dropping, each graph's state
// as the last commit left it, then the operations not committed, in order.
struct Journal_writer::Codec {
  static constexpr char magic[8] = {'K', 'S', 'V', 'J', 'P', 'E', 'N', 'D'};
  static constexpr std::uint32_t version = 1;

  struct Content {
    std::uint64_t dropping_until = 0;
    std::map<std::int64_t, Graph_state> graph_state;
    std::vector<Op> ops;
  };

  static std::uint64_t digest(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    return h;
  }

  struct Out {
    std::string bytes;
    void u(std::uint64_t v, int n) {
      for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
    void i64(std::int64_t v) { u(static_cast<std::uint64_t>(v), 8); }
    void f64(double v) { i64(Journal_schema::bits_of(v)); }
    void str(const std::string& s) {
      u(s.size(), 4);
      bytes += s;
    }
  };

  struct In {
    std::string_view bytes;
    std::size_t at = 0;
    bool bad = false;
    std::uint64_t u(int n) {
      if (bytes.size() - at < static_cast<std::size_t>(n)) {
        bad = true;
        at = bytes.size();
        return 0;
      }
      std::uint64_t v = 0;
      for (int i = 0; i < n; ++i)
        v |= std::uint64_t{static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])}
             << (8 * i);
      at += static_cast<std::size_t>(n);
      return v;
    }
    std::int64_t i64() { return static_cast<std::int64_t>(u(8)); }
    int i32() { return static_cast<int>(static_cast<std::int32_t>(u(4))); }
    double f64() { return Journal_schema::from_bits(i64()); }
    bool flag() { return u(1) != 0; }
    // A count of items of at least `item` bytes each, no more than the bytes left can hold.
    std::size_t count(std::size_t item) {
      const std::uint64_t n = u(4);
      if (n > (bytes.size() - at) / item) {
        bad = true;
        return 0;
      }
      return static_cast<std::size_t>(n);
    }
    std::string str() {
      const std::size_t n = count(1);
      std::string s(bytes.substr(at, n));
      at += n;
      return s;
    }
  };

  static void put(Out& o, const Op& op) {
    o.u(op.index(), 1);
    std::visit(Overloaded{
                   [&](const Begin& b) {
                     o.i64(b.start.id);
                     o.i64(b.start.started_utc_ms);
                     o.u(static_cast<std::uint32_t>(b.start.utc_offset_min), 4);
                     o.str(b.start.program_version);
                     o.u(b.start.source ? 1 : 0, 1);
                     if (const auto& src = b.start.source) {
                       o.str(src->path);
                       o.i64(src->size);
                       o.i64(src->mtime_ns);
                       o.str(src->hash);
                       o.i64(src->points);
                     }
                     o.u(b.existing ? 1 : 0, 1);
                   },
                   [&](const Graphs& g) {
                     o.i64(g.recording);
                     o.u(g.rows.size(), 4);
                     for (const Journal_graph_row& r : g.rows) {
                       o.i64(r.id);
                       o.u(static_cast<std::uint32_t>(r.position), 4);
                       o.u(r.address, 4);
                       o.u(static_cast<std::uint32_t>(r.value_number), 4);
                       o.u(r.colour, 4);
                       o.u(r.visible ? 1 : 0, 1);
                       o.u(static_cast<std::uint32_t>(r.source_index), 4);
                     }
                   },
                   [&](const Points& p) {
                     o.u(p.points.size(), 4);
                     for (const Journal_point& pt : p.points) {
                       o.i64(pt.graph);
                       o.f64(pt.t);
                       o.f64(pt.value);
                       o.i64(pt.utc_ms);
                       o.u(pt.has_utc ? 1 : 0, 1);
                     }
                   },
                   [&](const Event& e) {
                     o.i64(e.recording);
                     o.i64(e.utc_ms);
                     o.str(e.text);
                   },
                   [&](const Saved& sv) {
                     o.i64(sv.recording);
                     o.u(sv.saved ? 1 : 0, 1);
                   },
                   [&](const Close& cl) { o.i64(cl.recording); },
                   [&](const Resync& r) { o.u(r.generation, 8); },
               },
               op);
  }

  static bool get(In& in, Op& op) {
    switch (in.u(1)) {
      case 0: {
        Begin b;
        b.start.id = in.i64();
        b.start.started_utc_ms = in.i64();
        b.start.utc_offset_min = in.i32();
        b.start.program_version = in.str();
        if (in.flag()) {
          Journal_source src;
          src.path = in.str();
          src.size = in.i64();
          src.mtime_ns = in.i64();
          src.hash = in.str();
          src.points = in.i64();
          b.start.source = std::move(src);
        }
        b.existing = in.flag();
        op = std::move(b);
        break;
      }
      case 1: {
        Graphs g;
        g.recording = in.i64();
        g.rows.resize(in.count(29));
        for (Journal_graph_row& r : g.rows) {
          r.id = in.i64();
          r.position = in.i32();
          r.address = static_cast<std::uint32_t>(in.u(4));
          r.value_number = in.i32();
          r.colour = static_cast<std::uint32_t>(in.u(4));
          r.visible = in.flag();
          r.source_index = in.i32();
        }
        op = std::move(g);
        break;
      }
      case 2: {
        Points p;
        p.points.resize(in.count(33));
        for (Journal_point& pt : p.points) {
          pt.graph = in.i64();
          pt.t = in.f64();
          pt.value = in.f64();
          pt.utc_ms = in.i64();
          pt.has_utc = in.flag();
        }
        op = std::move(p);
        break;
      }
      case 3: {
        Event e;
        e.recording = in.i64();
        e.utc_ms = in.i64();
        e.text = in.str();
        op = std::move(e);
        break;
      }
      case 4: {
        Saved sv;
        sv.recording = in.i64();
        sv.saved = in.flag();
        op = sv;
        break;
      }
      case 5:
        op = Close{in.i64()};
        break;
      case 6:
        op = Resync{in.u(8)};
        break;
      default:
        return false;
    }
    return !in.bad;
  }

  static std::string encode(const Worker_state& state, const std::vector<Op>& first,
                            const std::vector<Op>& then) {
    Out payload;
    payload.u(state.dropping_until, 8);
    payload.u(state.graph_state.size(), 4);
    for (const auto& [id, g] : state.graph_state) {
      payload.i64(id);
      payload.i64(g.recording);
      payload.i64(g.started_utc_ms);
      payload.i64(g.next_seq);
    }
    payload.u(first.size() + then.size(), 4);
    for (const Op& op : first) put(payload, op);
    for (const Op& op : then) put(payload, op);
    Out file;
    file.bytes.assign(magic, sizeof magic);
    file.u(version, 4);
    file.u(payload.bytes.size(), 8);
    file.bytes += payload.bytes;
    file.u(digest(payload.bytes), 8);
    return std::move(file.bytes);
  }

  // False for a file that is not a whole side file of this version.
  static bool decode(std::string_view bytes, Content& c) {
    constexpr std::size_t framing = sizeof magic + 4 + 8 + 8;
    if (bytes.size() < framing || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return false;
    In head{bytes, sizeof magic};
    if (head.u(4) != version) return false;
    const std::uint64_t size = head.u(8);
    if (size != bytes.size() - framing) return false;
    const std::string_view payload = bytes.substr(head.at, static_cast<std::size_t>(size));
    In tail{bytes, head.at + static_cast<std::size_t>(size)};
    if (tail.u(8) != digest(payload) || tail.at != bytes.size()) return false;
    In in{payload};
    c.dropping_until = in.u(8);
    for (std::size_t n = in.count(32); n > 0; --n) {
      const std::int64_t id = in.i64();
      Graph_state& g = c.graph_state[id];
      g.recording = in.i64();
      g.started_utc_ms = in.i64();
      g.next_seq = in.i64();
    }
    c.ops.resize(in.count(1));
    for (Op& op : c.ops)
      if (!get(in, op)) return false;
    return !in.bad && in.at == payload.size();
  }
};

Journal_writer::Journal_writer(std::filesystem::path file, Journal_lock lock, Options options)
    : file_(std::move(file)), lock_(std::move(lock)), options_(options) {
  try {
    conn_ = std::make_unique<Connection>(file_, options_.durable);
    watch_busy();
    // What the last close could not commit, before anything of this run (and before the ids).
    apply_side_file();
    next_recording_ = conn_->db.scalar_int("SELECT coalesce(max(id), 0) + 1 FROM recording");
    // Beyond every id ever given (AUTOINCREMENT keeps the largest): a graph deleted last is
    // not made again under its id.
    next_graph_ = conn_->db.scalar_int(
        "SELECT max(coalesce((SELECT max(id) FROM graph), 0), coalesce((SELECT seq FROM "
        "sqlite_sequence WHERE name = 'graph'), 0)) + 1");
    live_db_ = conn_->db.get();
  } catch (const Journal_error&) {
    throw;
  } catch (const std::exception& e) {
    throw Journal_error(e.what());
  }
  worker_ = std::thread([this] { run(); });
}

Journal_writer::~Journal_writer() { finish(); }

void Journal_writer::enqueue(Op op) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(op));
    ++queued_;
  }
  if (options_.queued) options_.queued();
}

void Journal_writer::begin_recording(const Journal_start& start, bool existing) {
  enqueue(Begin{start, existing});
}

void Journal_writer::set_graphs(std::int64_t recording, std::vector<Journal_graph_row> rows) {
  enqueue(Graphs{recording, std::move(rows)});
}

void Journal_writer::append(const Journal_point& p) { append(std::span(&p, 1)); }

void Journal_writer::append(std::span<const Journal_point> points) {
  if (points.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty() || !std::holds_alternative<Points>(pending_.back())) {
      pending_.emplace_back(Points{});
      std::get<Points>(pending_.back()).points.reserve(256);
    }
    std::vector<Journal_point>& to = std::get<Points>(pending_.back()).points;
    to.insert(to.end(), points.begin(), points.end());
    queued_ += points.size();
  }
  if (options_.queued) options_.queued();
}

void Journal_writer::resync(std::uint64_t generation) { enqueue(Resync{generation}); }

void Journal_writer::add_event(std::int64_t recording, std::int64_t utc_ms, std::string text) {
  enqueue(Event{recording, utc_ms, std::move(text)});
}

void Journal_writer::set_saved(std::int64_t recording, bool saved) {
  enqueue(Saved{recording, saved});
}

void Journal_writer::close_recording(std::int64_t recording) { enqueue(Close{recording}); }

bool Journal_writer::commit_due(std::uint64_t now_ms) {
  std::lock_guard lock(mutex_);
  due_ms_ = now_ms;
  // Nothing to write, or a failed commit (its work held by the worker) not yet due again: the
  // worker sleeps on.
  if (health_.ok ? pending_.empty() : now_ms < retry_at_ms_) return false;
  due_ = true;
  wake_.notify_one();
  return true;
}

bool Journal_writer::waiting() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty() || due_ || committing_ || !health_.ok;
}

bool Journal_writer::settle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return done_.wait_for(lock, timeout, [&] { return (!due_ && !committing_) || stopped_; });
}

bool Journal_writer::sync(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::uint64_t want = queued_;
  const std::uint64_t failures = failures_;
  flush_ = true;
  wake_.notify_one();
  done_.wait_for(lock, timeout,
                 [&] { return committed_ >= want || failures_ != failures || stopped_; });
  return committed_ >= want;
}

bool Journal_writer::wait_end(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  stop_ = true;
  wake_.notify_one();
  const bool ended = done_.wait_for(lock, limit, [&] { return stopped_; });
  if (!ended) {
    // Still in a commit: it is given up, so that the close is not held.
    interrupted_ = true;
    if (live_db_ != nullptr) sqlite3_interrupt(live_db_);
  }
  if (!ended || !in_flight_.empty() || !pending_.empty()) keep_uncommitted(lock);
  kept_.timed_out = !ended;
  return ended;
}

bool Journal_writer::finish(std::chrono::milliseconds limit) {
  if (worker_.joinable()) {
    wait_end(limit);
    worker_.join();
  }
  std::lock_guard lock(mutex_);
  return !interrupted_ && in_flight_.empty() && pending_.empty();
}

Journal_writer::End Journal_writer::finish_or_let_go(std::chrono::milliseconds limit) {
  if (worker_.joinable() && !wait_end(limit)) {
    std::unique_lock lock(mutex_);
    if (!stopped_) {
      // What it held is in the side file; the disk may keep it for long. Nothing of this
      // object is touched after the unlock: the worker may free it at once.
      let_go_ = true;
      End end{false, true, kept_};
      worker_.detach();
      return end;
    }
  }
  // Ended.
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  return {!interrupted_ && in_flight_.empty() && pending_.empty(), false, kept_};
}

Journal_writer::Kept Journal_writer::kept() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

std::filesystem::path Journal_writer::side_file() const {
  std::filesystem::path p = file_;
  p += "-pending";
  return p;
}

void Journal_writer::keep_uncommitted(std::unique_lock<std::mutex>& lock) {
  if (in_flight_.empty() && pending_.empty()) return;
  std::uint64_t points = 0;
  for (const auto* ops : {&in_flight_, &pending_})
    for (const Op& op : *ops)
      if (const auto* p = std::get_if<Points>(&op)) points += p->points.size();
  const std::string bytes = Codec::encode(committed_state_, in_flight_, pending_);
  lock.unlock();
  Kept k;
  k.points = points;
  try {
    // Not waited to the disk: the close must not wait on it; a crash of the program loses
    // nothing of it, a power cut within the system's few seconds may.
    Ksv::write_file_atomic(side_file(), bytes, Ksv::unsynced_durability());
    k.written = true;
  } catch (const std::exception& e) {
    k.reason = e.what();
  }
  lock.lock();
  kept_ = std::move(k);
}

Journal_writer::Health Journal_writer::health() const {
  std::lock_guard lock(mutex_);
  return health_;
}

std::uint64_t Journal_writer::committed_points() const {
  std::lock_guard lock(mutex_);
  return committed_points_;
}

std::uint64_t Journal_writer::recreated() const {
  std::lock_guard lock(mutex_);
  return recreated_;
}

void Journal_writer::run() {
  // Named, so that the thread's share of the process is told apart in top and /proc.
  prctl(PR_SET_NAME, "ksv-journal", 0, 0, 0);
  using Clock = std::chrono::steady_clock;
  std::uint64_t taken = 0;
  Clock::time_point next_try = Clock::now();
  bool failing = false;
  for (;;) {
    bool stopping = false;
    {
      std::unique_lock lock(mutex_);
      const auto woken = [&] { return stop_ || flush_ || due_; };
      if (options_.commit_ms == 0)
        wake_.wait(lock, woken);
      else
        wake_.wait_until(lock, Clock::now() + std::chrono::milliseconds(options_.commit_ms), woken);
      const bool flushed = flush_;
      flush_ = false;
      due_ = false;
      stopping = stop_;
      if (interrupted_) break;
      if (options_.commit_ms != 0 && failing && !stopping && !flushed && Clock::now() < next_try)
        continue;
      for (Op& op : pending_) in_flight_.push_back(std::move(op));
      pending_.clear();
      taken = queued_;
      committing_ = true;
    }
    bool ok = true;
    std::size_t points = 0;
    // Only points, events and marks: the state changes graph by graph (the common case, kept
    // cheap with thousands of graphs); anything else is taken whole.
    bool whole = !conn_;
    for (const Op& op : in_flight_) {
      if (const auto* p = std::get_if<Points>(&op))
        points += p->points.size();
      else if (!std::holds_alternative<Event>(op) && !std::holds_alternative<Saved>(op))
        whole = true;
    }
    if (!in_flight_.empty()) {
      seq_before_.clear();
      ok = commit(in_flight_);
      if (ok) keep_in_size();
    }
    {
      std::lock_guard lock(mutex_);
      committing_ = false;
      if (!in_flight_.empty()) settle_state(ok, whole);
      if (ok) {
        in_flight_.clear();
        committed_ = taken;
        committed_points_ += points;
        health_ = Health{};
        failing = false;
      } else {
        ++failures_;
        failing = true;
        next_try = Clock::now() + std::chrono::milliseconds(options_.retry_ms);
      }
    }
    done_.notify_all();
    if (stopping) break;
  }
  std::unique_lock lock(mutex_);
  // Out of time: the connection closes without folding the log into the file (the next start
  // does it), so that the close does not wait on it.
  if (interrupted_ && conn_) {
    int was = 0;
    sqlite3_db_config(conn_->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &was);
  }
  live_db_ = nullptr;
  lock.unlock();
  conn_.reset();
  lock.lock();
  stopped_ = true;
  const bool free_self = let_go_;
  lock.unlock();
  done_.notify_all();
  if (free_self) delete this;
}

void Journal_writer::settle_state(bool ok, bool whole) {
  Worker_state& c = committed_state_;
  if (ok && whole) {
    c = Worker_state{open_recordings_, open_starts_, graph_state_, dropping_until_};
  } else if (ok) {
    for (const auto& [id, before] : seq_before_) c.graph_state[id] = graph_state_[id];
  } else if (whole) {
    // As the last commit left it: the operations are applied again on the next try.
    open_recordings_ = c.open_recordings;
    open_starts_ = c.open_starts;
    graph_state_ = c.graph_state;
    dropping_until_ = c.dropping_until;
  } else {
    for (const auto& [id, before] : seq_before_) graph_state_[id].next_seq = before;
  }
}

void Journal_writer::watch_busy() {
  // A reader or the sqlite3 shell may hold the file for a moment: 2 s of 10 ms waits.
  sqlite3_busy_handler(
      conn_->db.get(),
      [](void* self, int tries) {
        if (static_cast<Journal_writer*>(self)->interrupted_ || tries >= 200) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 1;
      },
      this);
}

void Journal_writer::replay() {
  // A file made anew (the old one was removed): the open recordings and their graphs first,
  // so that the points that follow have their rows; the points come again from the caller.
  // The same file opened again (it could not be written for a while) may hold some of them.
  for (auto& [id, g] : graph_state_) g.next_seq = 0;
  for (const auto& [id, start] : open_starts_) {
    apply(Begin{start, true});
    conn_->drop_points.bind(1, id).run();
    conn_->zero_graphs.bind(1, id).run();
    conn_->zero_recording.bind(1, id).run();
  }
  const auto graphs = open_recordings_;
  for (const auto& [id, g] : graphs) apply(g);
  std::lock_guard lock(mutex_);
  dropping_until_ = ++recreated_;
}

bool Journal_writer::commit(const std::vector<Op>& work) {
  bool in_transaction = false;
  bool fresh = false;
  try {
    if (conn_ && !conn_->same_file(file_)) {
      {
        std::lock_guard lock(mutex_);
        live_db_ = nullptr;
      }
      conn_.reset();
      throw Journal_error(file_.string() + ": " +
                          std::make_error_code(std::errc::no_such_file_or_directory).message());
    }
    fresh = !conn_;
    if (fresh) {
      conn_ = std::make_unique<Connection>(file_, options_.durable);
      watch_busy();
      std::lock_guard lock(mutex_);
      live_db_ = conn_->db.get();
    }
    conn_->begin.run();
    in_transaction = true;
    if (conn_->wal_short) {
      fill_wal(conn_->db.get());
      conn_->wal_short = false;
    }
    if (fresh) replay();
    for (const Op& op : work) apply(op);
    if (options_.before_commit) options_.before_commit(interrupted_);
    conn_->commit.run();
    return true;
  } catch (const std::exception& e) {
    if (in_transaction && conn_ && sqlite3_get_autocommit(conn_->db.get()) == 0)
      sqlite3_exec(conn_->db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Its count of pages written is not to be trusted after a failed write.
    if (conn_) conn_->size_seen = false;
    // A connection that could not even begin is made again on the next try, and so is a new
    // file's: its rows of the open recordings went with the rollback.
    if (!in_transaction || fresh) {
      std::lock_guard lock(mutex_);
      live_db_ = nullptr;
      conn_.reset();
    }
    std::lock_guard lock(mutex_);
    health_.ok = false;
    health_.reason = e.what();
    // With the health, so that commit_due never sees the failure without its retry time.
    retry_at_ms_ = due_ms_ + options_.retry_ms;
    return false;
  }
}

void Journal_writer::drop_recording(std::int64_t id) {
  Connection& c = *conn_;
  c.drop_points.bind(1, id).run();
  c.drop_graphs.bind(1, id).run();
  c.drop_events.bind(1, id).run();
  c.drop_recording.bind(1, id).run();
  for (auto it = graph_state_.begin(); it != graph_state_.end();)
    it = it->second.recording == id ? graph_state_.erase(it) : std::next(it);
}

void Journal_writer::drop_graph(std::int64_t id) {
  Connection& c = *conn_;
  const auto it = graph_state_.find(id);
  if (it != graph_state_.end()) c.drop_graph_points.bind(1, it->second.recording).bind(2, id).run();
  c.drop_graph_count.bind(1, id).run();
  c.drop_graph.bind(1, id).run();
  graph_state_.erase(id);
}

void Journal_writer::apply(const Op& op) {
  Connection& c = *conn_;
  std::visit(
      Overloaded{
          [&](const Begin& b) {
            // A side file's recording may be in the file already (its commit went through).
            Sqlite_stmt& s = b.existing || applying_ ? c.go_on_recording : c.new_recording;
            s.bind(1, b.start.id).bind(2, b.start.started_utc_ms);
            s.bind(3, static_cast<std::int64_t>(b.start.utc_offset_min));
            s.bind(4, b.start.program_version);
            if (const auto& src = b.start.source) {
              s.bind(5, src->path).bind(6, src->size).bind(7, src->mtime_ns).bind(8, src->hash);
              s.bind(9, src->points);
            } else {
              s.bind(9, std::int64_t{0});
            }
            s.run();
            open_starts_[b.start.id] = b.start;
          },
          [&](const Graphs& g) { apply_graphs(g); },
          [&](const Points& p) { apply_points(p); },
          [&](const Event& e) {
            if (applying_) {
              Sqlite_stmt& q = c.event_exists;
              if (e.recording > 0) q.bind(1, e.recording);
              q.bind(2, e.utc_ms).bind(3, e.text);
              const bool there = q.step();
              q.reset();
              if (there) return;
            }
            Sqlite_stmt& s = c.insert_event;
            if (e.recording > 0) s.bind(1, e.recording);
            s.bind(2, e.utc_ms).bind(3, e.text);
            s.run();
          },
          [&](const Saved& sv) {
            c.set_saved.bind(1, std::int64_t{sv.saved ? 1 : 0}).bind(2, sv.recording).run();
          },
          [&](const Close& cl) { apply_close(cl); },
          [&](const Resync& r) {
            if (r.generation == dropping_until_) dropping_until_ = 0;
          },
      },
      op);
}

void Journal_writer::apply_graphs(const Graphs& g) {
  Connection& c = *conn_;
  const std::int64_t started = started_of(g.recording);
  std::set<std::int64_t> listed;
  for (const Journal_graph_row& r : g.rows) {
    Sqlite_stmt& s = c.put_graph;
    s.bind(1, r.id).bind(2, g.recording).bind(3, static_cast<std::int64_t>(r.position));
    s.bind(4, static_cast<std::int64_t>(r.address));
    s.bind(5, static_cast<std::int64_t>(r.value_number));
    s.bind(6, static_cast<std::int64_t>(r.colour)).bind(7, std::int64_t{r.visible ? 1 : 0});
    if (r.source_index >= 0) s.bind(8, static_cast<std::int64_t>(r.source_index));
    s.run();
    listed.insert(r.id);
    if (!graph_state_.count(r.id)) {
      // A graph of a recording that goes on has its points in the file already. One new in a
      // side file counts its points from its first, those in the file already passed over.
      c.graph_points.bind(1, r.id);
      const std::int64_t have = c.graph_points.step() ? c.graph_points.int64(0) : 0;
      c.graph_points.reset();
      graph_state_[r.id] = Graph_state{g.recording, started, applying_ ? 0 : have};
    }
  }
  std::vector<std::int64_t> gone;
  c.graph_ids.bind(1, g.recording);
  while (c.graph_ids.step())
    if (!listed.count(c.graph_ids.int64(0))) gone.push_back(c.graph_ids.int64(0));
  c.graph_ids.reset();
  for (std::int64_t id : gone) drop_graph(id);
  if (open_starts_.count(g.recording)) open_recordings_[g.recording] = g;
}

void Journal_writer::apply_points(const Points& p) {
  // Before the caller's resync, the points are of a file that is gone, and come again.
  if (dropping_until_ != 0) return;
  Connection& c = *conn_;
  Sqlite_stmt& s = c.insert_point;
  // Kept from call to call: a commit allocates nothing here. The marks a failed call left go.
  for (std::int64_t id : touched_)
    if (const auto it = graph_state_.find(id); it != graph_state_.end()) it->second.touched = false;
  added_.clear();
  touched_.clear();
  for (const Journal_point& pt : p.points) {
    const auto it = graph_state_.find(pt.graph);
    // A point of a graph deleted meanwhile: it went with its graph.
    if (it == graph_state_.end()) continue;
    Graph_state& g = it->second;
    if (applying_ && already_there(pt.graph, g)) continue;
    seq_before_.try_emplace(pt.graph, g.next_seq);
    ++g.next_seq;
    s.bind(1, pt.graph);
    Journal_schema::bind_exact(s, 2, pt.t);
    Journal_schema::bind_exact(s, 3, pt.value);
    if (pt.has_utc) s.bind(4, Journal_schema::utc_offset_of(pt.utc_ms, g.started_utc_ms, pt.t));
    s.run();
    const std::int64_t row = sqlite3_last_insert_rowid(c.db.get());
    // The open recordings are few: looked up in a line.
    auto a = std::find_if(added_.begin(), added_.end(),
                          [&](const Added& x) { return x.recording == g.recording; });
    if (a == added_.end()) a = added_.insert(a, Added{g.recording, 0, row, row});
    ++a->points;
    a->last = row;
    if (!g.touched) {
      g.touched = true;
      touched_.push_back(pt.graph);
    }
  }
  for (std::int64_t id : touched_) {
    Graph_state& g = graph_state_[id];
    g.touched = false;
    c.add_points.bind(1, g.next_seq).bind(2, id).run();
  }
  for (const Added& a : added_)
    c.add_range.bind(1, a.points).bind(2, a.first).bind(3, a.last).bind(4, a.recording).run();
}

bool Journal_writer::already_there(std::int64_t graph, Graph_state& g) {
  auto h = had_points_.find(graph);
  if (h == had_points_.end()) {
    Connection& c = *conn_;
    c.graph_points.bind(1, graph);
    const std::int64_t have = c.graph_points.step() ? c.graph_points.int64(0) : 0;
    c.graph_points.reset();
    h = had_points_.emplace(graph, have).first;
  }
  if (g.next_seq >= h->second) {
    ++applied_.points;
    return false;
  }
  ++g.next_seq;
  return true;
}

std::int64_t Journal_writer::started_of(std::int64_t recording) {
  if (const auto it = open_starts_.find(recording); it != open_starts_.end())
    return it->second.started_utc_ms;
  Sqlite_stmt& s = conn_->recording_started;
  s.bind(1, recording);
  const std::int64_t started = s.step() ? s.int64(0) : 0;
  s.reset();
  return started;
}

void Journal_writer::apply_side_file() {
  const std::filesystem::path path = side_file();
  std::string bytes;
  try {
    if (!Ksv::read_file(path, bytes, max_side_file)) return;
  } catch (const std::exception& e) {
    applied_.found = true;
    applied_.reason = e.what();
    return;
  }
  applied_.found = true;
  Codec::Content content;
  if (!Codec::decode(bytes, content)) {
    // Kept, never deleted: moved aside like a journal that cannot be read.
    applied_.reason = path.filename().string() + ": not a whole side file";
    try {
      applied_.moved_to = Ksv::move_aside(path, std::chrono::system_clock::now());
    } catch (const std::exception& e) {
      applied_.reason += std::string("; cannot be moved aside: ") + e.what();
    }
    return;
  }
  applying_ = true;
  graph_state_ = std::move(content.graph_state);
  dropping_until_ = content.dropping_until;
  Connection& c = *conn_;
  try {
    c.begin.run();
    for (const Op& op : content.ops) apply(op);
    c.commit.run();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (options_.durable) Ksv::system_durability().sync_folder(path.parent_path());
  } catch (const std::exception& e) {
    // Left for the next start.
    if (sqlite3_get_autocommit(c.db.get()) == 0)
      sqlite3_exec(c.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    applied_.points = 0;
    applied_.reason = e.what();
  }
  applying_ = false;
  had_points_.clear();
  graph_state_.clear();
  open_starts_.clear();
  open_recordings_.clear();
  dropping_until_ = 0;
}

void Journal_writer::apply_close(const Close& cl) {
  Connection& c = *conn_;
  c.set_closed.bind(1, cl.recording).run();
  open_starts_.erase(cl.recording);
  open_recordings_.erase(cl.recording);
  // A recording without a point of its own holds no measurement: it goes, so that clearing an
  // empty chart a few times cannot push real recordings out of the last ones kept.
  c.recording_points.bind(1, cl.recording);
  const bool empty = c.recording_points.step() && c.recording_points.int64(0) == 0;
  c.recording_points.reset();
  if (empty) drop_recording(cl.recording);
  std::vector<std::int64_t> old;
  c.old_closed.bind(1, static_cast<std::int64_t>(options_.keep_closed));
  while (c.old_closed.step()) old.push_back(c.old_closed.int64(0));
  c.old_closed.reset();
  for (std::int64_t id : old) drop_recording(id);
}

void Journal_writer::keep_in_size() {
  Connection& c = *conn_;
  if (c.surely_within(options_.max_bytes)) return;
  bool dropped = false;
  try {
    while (c.past(options_.max_bytes)) {
      const bool any = c.oldest_closed.step();
      const std::int64_t id = any ? c.oldest_closed.int64(0) : 0;
      c.oldest_closed.reset();
      if (!any) break;
      c.begin.run();
      drop_recording(id);
      c.commit.run();
      dropped = true;
    }
    if (dropped) {
      c.db.exec("PRAGMA incremental_vacuum");
      c.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
      c.wal_short = options_.durable;
    }
  } catch (const std::exception&) {
    if (sqlite3_get_autocommit(c.db.get()) == 0)
      sqlite3_exec(c.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Tried again after the next commit.
  }
}
