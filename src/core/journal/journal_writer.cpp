#include "core/journal/journal_writer.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>
#include <system_error>

#include "core/journal/journal_schema.h"
#include "core/journal/sqlite_db.h"

namespace {

// The schema and the connection's settings, before any statement is prepared on it.
int set_up(Sqlite_db& db, const std::filesystem::path& file, bool durable) {
  Journal_schema::create_or_check(db);
  if (db.scalar_text("PRAGMA journal_mode = WAL") != "wal")
    throw Journal_error(file.string() + ": the write-ahead log cannot be used");
  // Every commit reaches the disk before the next one begins.
  db.exec(durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
  // A checkpoint brings the log back to this size (the commits are small; a removal is not).
  db.exec("PRAGMA journal_size_limit = 4194304");
  return 0;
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
      : db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), ready(set_up(db, file, durable)) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
      dev = st.st_dev;
      ino = st.st_ino;
    }
  }

  // The file at the path is still the one this connection writes (not removed or replaced).
  bool same_file(const std::filesystem::path& file) const {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
  }

  Sqlite_db db;
  int ready;
  dev_t dev = 0;
  ino_t ino = 0;
  Sqlite_stmt insert_point{db, "INSERT INTO points (graph, t, value, utc_dms) VALUES (?, ?, ?, ?)"};
  // The rowids of a recording's points lie in its range: deletes walk that range, no index.
  Sqlite_stmt extend_range{db,
                           "UPDATE recording SET first_point = coalesce(first_point, ?1), "
                           "last_point = ?2 WHERE id = ?3"};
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
  Sqlite_stmt add_recording_points{db, "UPDATE recording SET points = points + ? WHERE id = ?"};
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
  Sqlite_stmt set_saved{db, "UPDATE recording SET saved = ? WHERE id = ?"};
  Sqlite_stmt set_closed{db, "UPDATE recording SET state = 'closed' WHERE id = ?"};
  Sqlite_stmt old_closed{db,
                         "SELECT id FROM recording WHERE state = 'closed' "
                         "ORDER BY id DESC LIMIT -1 OFFSET ?"};
  Sqlite_stmt oldest_closed{db,
                            "SELECT id FROM recording WHERE state = 'closed' ORDER BY id LIMIT 1"};
  // The bytes the pages in use take, asked after every commit: one statement prepared once
  // instead of three pragmas parsed each time.
  Sqlite_stmt used_bytes{db,
                         "SELECT (c.page_count - f.freelist_count) * s.page_size "
                         "FROM pragma_page_count() c, pragma_freelist_count() f, "
                         "pragma_page_size() s"};
  Sqlite_stmt drop_points{db,
                          "DELETE FROM points WHERE rowid BETWEEN "
                          "(SELECT first_point FROM recording WHERE id = ?1) AND "
                          "(SELECT last_point FROM recording WHERE id = ?1) AND graph IN "
                          "(SELECT id FROM graph WHERE recording = ?1)"};
  Sqlite_stmt drop_graphs{db, "DELETE FROM graph WHERE recording = ?"};
  Sqlite_stmt drop_events{db, "DELETE FROM events WHERE recording = ?"};
  Sqlite_stmt drop_recording{db, "DELETE FROM recording WHERE id = ?"};
  Sqlite_stmt recording_points{db, "SELECT points FROM recording WHERE id = ?"};
};

Journal_writer::Journal_writer(std::filesystem::path file, Journal_lock lock, Options options)
    : file_(std::move(file)), lock_(std::move(lock)), options_(options) {
  try {
    conn_ = std::make_unique<Connection>(file_, options_.durable);
    next_recording_ = conn_->db.scalar_int("SELECT coalesce(max(id), 0) + 1 FROM recording");
    // Beyond every id ever given (AUTOINCREMENT keeps the largest): a graph deleted last is
    // not made again under its id.
    next_graph_ = conn_->db.scalar_int(
        "SELECT max(coalesce((SELECT max(id) FROM graph), 0), coalesce((SELECT seq FROM "
        "sqlite_sequence WHERE name = 'graph'), 0)) + 1");
    live_db_ = conn_->db.get();
    watch_busy();
  } catch (const Journal_error&) {
    throw;
  } catch (const std::exception& e) {
    throw Journal_error(e.what());
  }
  worker_ = std::thread([this] { run(); });
}

Journal_writer::~Journal_writer() { finish(); }

void Journal_writer::enqueue(Op op) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(op));
  ++queued_;
}

void Journal_writer::begin_recording(const Journal_start& start, bool existing) {
  enqueue(Begin{start, existing});
}

void Journal_writer::set_graphs(std::int64_t recording, std::vector<Journal_graph_row> rows) {
  enqueue(Graphs{recording, std::move(rows)});
}

void Journal_writer::append(const Journal_point& p) {
  std::lock_guard lock(mutex_);
  if (pending_.empty() || !std::holds_alternative<Points>(pending_.back())) {
    pending_.emplace_back(Points{});
    std::get<Points>(pending_.back()).points.reserve(256);
  }
  std::get<Points>(pending_.back()).points.push_back(p);
  ++queued_;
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

bool Journal_writer::finish(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!worker_.joinable()) return !interrupted_;
  stop_ = true;
  wake_.notify_one();
  if (!done_.wait_for(lock, limit, [&] { return stopped_; })) {
    // Still in a commit: what it holds is given up, so that the close is not held.
    interrupted_ = true;
    if (live_db_ != nullptr) sqlite3_interrupt(live_db_);
  }
  lock.unlock();
  worker_.join();
  return !interrupted_;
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
  std::vector<Op> work;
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
      for (Op& op : pending_) work.push_back(std::move(op));
      pending_.clear();
      taken = queued_;
      committing_ = true;
    }
    bool ok = true;
    std::size_t points = 0;
    if (!work.empty()) {
      for (const Op& op : work)
        if (const auto* p = std::get_if<Points>(&op)) points += p->points.size();
      ok = commit(work);
      if (ok) keep_in_size();
    }
    {
      std::lock_guard lock(mutex_);
      committing_ = false;
      if (ok) {
        work.clear();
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
  lock.unlock();
  done_.notify_all();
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
    const bool fresh = !conn_;
    if (fresh) {
      conn_ = std::make_unique<Connection>(file_, options_.durable);
      watch_busy();
      std::lock_guard lock(mutex_);
      live_db_ = conn_->db.get();
    }
    conn_->db.exec("BEGIN IMMEDIATE");
    in_transaction = true;
    if (fresh) replay();
    for (const Op& op : work) apply(op);
    conn_->db.exec("COMMIT");
    return true;
  } catch (const std::exception& e) {
    if (in_transaction && conn_ && sqlite3_get_autocommit(conn_->db.get()) == 0)
      sqlite3_exec(conn_->db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // A connection that could not even begin is made again on the next try.
    if (!in_transaction) {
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
            Sqlite_stmt& s = b.existing ? c.go_on_recording : c.new_recording;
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
  std::int64_t started = 0;
  if (const auto it = open_starts_.find(g.recording); it != open_starts_.end())
    started = it->second.started_utc_ms;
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
      // A graph of a recording that goes on has its points in the file already.
      c.graph_points.bind(1, r.id);
      const std::int64_t have = c.graph_points.step() ? c.graph_points.int64(0) : 0;
      c.graph_points.reset();
      graph_state_[r.id] = Graph_state{g.recording, started, have};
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
  struct Added {
    std::int64_t points = 0, first = 0, last = 0;
  };
  std::map<std::int64_t, Added> added;  // by recording
  std::set<std::int64_t> touched;
  for (const Journal_point& pt : p.points) {
    const auto it = graph_state_.find(pt.graph);
    // A point of a graph deleted meanwhile: it went with its graph.
    if (it == graph_state_.end()) continue;
    Graph_state& g = it->second;
    ++g.next_seq;
    s.bind(1, pt.graph);
    Journal_schema::bind_exact(s, 2, pt.t);
    Journal_schema::bind_exact(s, 3, pt.value);
    if (pt.has_utc) s.bind(4, Journal_schema::utc_offset_of(pt.utc_ms, g.started_utc_ms, pt.t));
    s.run();
    const std::int64_t row = sqlite3_last_insert_rowid(c.db.get());
    Added& a = added[g.recording];
    if (a.points++ == 0) a.first = row;
    a.last = row;
    touched.insert(pt.graph);
  }
  for (std::int64_t id : touched) c.add_points.bind(1, graph_state_[id].next_seq).bind(2, id).run();
  for (const auto& [rec, a] : added) {
    c.add_recording_points.bind(1, a.points).bind(2, rec).run();
    c.extend_range.bind(1, a.first).bind(2, a.last).bind(3, rec).run();
  }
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
  const auto used = [&] {
    const std::int64_t bytes = c.used_bytes.step() ? c.used_bytes.int64(0) : 0;
    c.used_bytes.reset();
    return static_cast<std::uint64_t>(bytes);
  };
  if (used() <= options_.max_bytes) return;
  bool dropped = false;
  try {
    while (used() > options_.max_bytes) {
      const bool any = c.oldest_closed.step();
      const std::int64_t id = any ? c.oldest_closed.int64(0) : 0;
      c.oldest_closed.reset();
      if (!any) break;
      c.db.exec("BEGIN IMMEDIATE");
      drop_recording(id);
      c.db.exec("COMMIT");
      dropped = true;
    }
    if (dropped) {
      c.db.exec("PRAGMA incremental_vacuum");
      c.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
  } catch (const std::exception&) {
    if (sqlite3_get_autocommit(c.db.get()) == 0)
      sqlite3_exec(c.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Tried again after the next commit.
  }
}
