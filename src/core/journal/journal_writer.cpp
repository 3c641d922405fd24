#include "core/journal/journal_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "core/journal/journal_schema.h"
#include "core/journal/sqlite_db.h"

namespace {

// The schema and the connection's settings, before any statement is prepared on it.
int set_up(Sqlite_db& db, const std::filesystem::path& file) {
  Journal_schema::create_or_check(db);
  if (db.scalar_text("PRAGMA journal_mode = WAL") != "wal")
    throw Journal_error(file.string() + ": the write-ahead log cannot be used");
  // Every commit reaches the disk before the next one begins.
  db.exec("PRAGMA synchronous = FULL");
  return 0;
}

}  // namespace

struct Journal_writer::Connection {
  explicit Connection(const std::filesystem::path& file)
      : db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), ready(set_up(db, file)) {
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
  Sqlite_stmt insert_point{db,
                           "INSERT INTO points (graph, t, value, utc_ms, t_bits, value_bits) "
                           "VALUES (?, ?, ?, ?, ?, ?)"};
#define KSV_RECORDING_ROW                                                              \
  " INTO recording (id, started_utc_ms, utc_offset_min, program_version, state, saved) " \
  "VALUES (?, ?, ?, ?, 'open', 0)"
  // A new recording replaces a row of the same id; one that goes on keeps its row.
  Sqlite_stmt new_recording{db, "INSERT OR REPLACE" KSV_RECORDING_ROW};
  Sqlite_stmt go_on_recording{db, "INSERT OR IGNORE" KSV_RECORDING_ROW};
#undef KSV_RECORDING_ROW
  Sqlite_stmt put_graph{db,
                        "INSERT OR REPLACE INTO graph (id, recording, position, address, "
                        "value_number, colour, visible) VALUES (?, ?, ?, ?, ?, ?, ?)"};
  Sqlite_stmt graph_ids{db, "SELECT id FROM graph WHERE recording = ?"};
  Sqlite_stmt drop_graph_points{db, "DELETE FROM points WHERE graph = ?"};
  Sqlite_stmt drop_graph{db, "DELETE FROM graph WHERE id = ?"};
  Sqlite_stmt insert_event{db, "INSERT INTO events (recording, utc_ms, text) VALUES (?, ?, ?)"};
  Sqlite_stmt set_saved{db, "UPDATE recording SET saved = ? WHERE id = ?"};
  Sqlite_stmt set_closed{db, "UPDATE recording SET state = 'closed' WHERE id = ?"};
  Sqlite_stmt old_closed{db,
                         "SELECT id FROM recording WHERE state = 'closed' "
                         "ORDER BY id DESC LIMIT -1 OFFSET ?"};
  Sqlite_stmt drop_points{db,
                          "DELETE FROM points WHERE graph IN "
                          "(SELECT id FROM graph WHERE recording = ?)"};
  Sqlite_stmt drop_graphs{db, "DELETE FROM graph WHERE recording = ?"};
  Sqlite_stmt drop_events{db, "DELETE FROM events WHERE recording = ?"};
  Sqlite_stmt drop_recording{db, "DELETE FROM recording WHERE id = ?"};
  Sqlite_stmt any_point{db,
                        "SELECT EXISTS (SELECT 1 FROM points WHERE graph IN "
                        "(SELECT id FROM graph WHERE recording = ?))"};
};

Journal_writer::Journal_writer(std::filesystem::path file, Journal_lock lock, Options options)
    : file_(std::move(file)), lock_(std::move(lock)), options_(options) {
  try {
    conn_ = std::make_unique<Connection>(file_);
    next_recording_ = conn_->db.scalar_int("SELECT coalesce(max(id), 0) + 1 FROM recording");
    next_graph_ = conn_->db.scalar_int("SELECT coalesce(max(id), 0) + 1 FROM graph");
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

void Journal_writer::append_untimed(std::int64_t graph, std::vector<double> x,
                                    std::vector<double> y) {
  if (y.size() != x.size()) y.resize(x.size());
  enqueue(Untimed{graph, std::move(x), std::move(y)});
}

void Journal_writer::add_event(std::int64_t recording, std::int64_t utc_ms, std::string text) {
  enqueue(Event{recording, utc_ms, std::move(text)});
}

void Journal_writer::set_saved(std::int64_t recording, bool saved) {
  enqueue(Saved{recording, saved});
}

void Journal_writer::close_recording(std::int64_t recording) { enqueue(Close{recording}); }

bool Journal_writer::sync(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::uint64_t want = queued_;
  const std::uint64_t failures = failures_;
  flush_ = true;
  wake_.notify_one();
  done_.wait_for(lock, timeout, [&] {
    return committed_ >= want || failures_ != failures || !worker_.joinable();
  });
  return committed_ >= want;
}

void Journal_writer::finish() {
  {
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) return;
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

Journal_writer::Health Journal_writer::health() const {
  std::lock_guard lock(mutex_);
  return health_;
}

std::uint64_t Journal_writer::committed_points() const {
  std::lock_guard lock(mutex_);
  return committed_points_;
}

void Journal_writer::run() {
  using Clock = std::chrono::steady_clock;
  std::vector<Op> work;
  std::uint64_t taken = 0;
  Clock::time_point next_try = Clock::now();
  bool failing = false;
  for (;;) {
    bool stopping = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_until(lock, Clock::now() + std::chrono::milliseconds(options_.commit_ms),
                       [&] { return stop_ || flush_; });
      const bool flushed = flush_;
      flush_ = false;
      stopping = stop_;
      if (failing && !stopping && !flushed && Clock::now() < next_try) continue;
      for (Op& op : pending_) work.push_back(std::move(op));
      pending_.clear();
      taken = queued_;
    }
    bool ok = true;
    std::size_t points = 0;
    if (!work.empty()) {
      for (const Op& op : work) {
        if (const auto* p = std::get_if<Points>(&op)) points += p->points.size();
        if (const auto* u = std::get_if<Untimed>(&op)) points += u->x.size();
      }
      ok = commit(work);
    }
    {
      std::lock_guard lock(mutex_);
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
  conn_.reset();
}

void Journal_writer::replay() {
  // A file made anew (the old one was removed): the open recordings and their graphs first,
  // so that the points that follow have their rows.
  for (const auto& [id, start] : open_starts_) apply(Begin{start, true});
  const auto graphs = open_recordings_;
  for (const auto& [id, g] : graphs) apply(g);
}

bool Journal_writer::commit(const std::vector<Op>& work) {
  bool in_transaction = false;
  try {
    if (conn_ && !conn_->same_file(file_)) {
      conn_.reset();
      throw Journal_error(file_.string() + ": " +
                          std::make_error_code(std::errc::no_such_file_or_directory).message());
    }
    const bool fresh = !conn_;
    if (fresh) conn_ = std::make_unique<Connection>(file_);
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
    if (!in_transaction) conn_.reset();
    std::lock_guard lock(mutex_);
    health_.ok = false;
    health_.reason = e.what();
    return false;
  }
}

void Journal_writer::drop_recording(Connection& c, std::int64_t id) {
  c.drop_points.bind(1, id).run();
  c.drop_graphs.bind(1, id).run();
  c.drop_events.bind(1, id).run();
  c.drop_recording.bind(1, id).run();
}

void Journal_writer::apply(const Op& op) {
  Connection& c = *conn_;
  if (const auto* b = std::get_if<Begin>(&op)) {
    Sqlite_stmt& s = b->existing ? c.go_on_recording : c.new_recording;
    s.bind(1, b->start.id).bind(2, b->start.started_utc_ms);
    s.bind(3, static_cast<std::int64_t>(b->start.utc_offset_min)).bind(4, b->start.program_version);
    s.run();
    open_starts_[b->start.id] = b->start;
  } else if (const auto* g = std::get_if<Graphs>(&op)) {
    std::set<std::int64_t> listed;
    for (const Journal_graph_row& r : g->rows) {
      Sqlite_stmt& s = c.put_graph;
      s.bind(1, r.id).bind(2, g->recording).bind(3, static_cast<std::int64_t>(r.position));
      s.bind(4, static_cast<std::int64_t>(r.address));
      s.bind(5, static_cast<std::int64_t>(r.value_number));
      s.bind(6, static_cast<std::int64_t>(r.colour)).bind(7, std::int64_t{r.visible ? 1 : 0});
      s.run();
      listed.insert(r.id);
    }
    std::vector<std::int64_t> gone;
    c.graph_ids.bind(1, g->recording);
    while (c.graph_ids.step())
      if (!listed.count(c.graph_ids.int64(0))) gone.push_back(c.graph_ids.int64(0));
    c.graph_ids.reset();
    for (std::int64_t id : gone) {
      c.drop_graph_points.bind(1, id).run();
      c.drop_graph.bind(1, id).run();
    }
    if (open_starts_.count(g->recording)) open_recordings_[g->recording] = *g;
  } else if (const auto* p = std::get_if<Points>(&op)) {
    Sqlite_stmt& s = c.insert_point;
    for (const Journal_point& pt : p->points) {
      s.bind(1, pt.graph).bind(2, pt.t).bind(3, pt.value);
      if (pt.has_utc) s.bind(4, pt.utc_ms);
      if (Journal_schema::needs_bits(pt.t)) s.bind(5, Journal_schema::bits_of(pt.t));
      if (Journal_schema::needs_bits(pt.value)) s.bind(6, Journal_schema::bits_of(pt.value));
      s.run();
    }
  } else if (const auto* u = std::get_if<Untimed>(&op)) {
    Sqlite_stmt& s = c.insert_point;
    for (std::size_t i = 0; i < u->x.size(); ++i) {
      const double t = u->x[i], v = u->y[i];
      s.bind(1, u->graph).bind(2, t).bind(3, v);
      if (Journal_schema::needs_bits(t)) s.bind(5, Journal_schema::bits_of(t));
      if (Journal_schema::needs_bits(v)) s.bind(6, Journal_schema::bits_of(v));
      s.run();
    }
  } else if (const auto* e = std::get_if<Event>(&op)) {
    Sqlite_stmt& s = c.insert_event;
    if (e->recording > 0) s.bind(1, e->recording);
    s.bind(2, e->utc_ms).bind(3, e->text);
    s.run();
  } else if (const auto* sv = std::get_if<Saved>(&op)) {
    c.set_saved.bind(1, std::int64_t{sv->saved ? 1 : 0}).bind(2, sv->recording).run();
  } else if (const auto* cl = std::get_if<Close>(&op)) {
    c.set_closed.bind(1, cl->recording).run();
    open_starts_.erase(cl->recording);
    open_recordings_.erase(cl->recording);
    std::vector<std::int64_t> old;
    // A recording without a point holds no measurement: it goes, so that clearing an empty
    // chart a few times cannot push real recordings out of the last ones kept.
    c.any_point.bind(1, cl->recording);
    const bool empty = c.any_point.step() && c.any_point.int64(0) == 0;
    c.any_point.reset();
    if (empty) drop_recording(c, cl->recording);
    c.old_closed.bind(1, static_cast<std::int64_t>(options_.keep_closed));
    while (c.old_closed.step()) old.push_back(c.old_closed.int64(0));
    c.old_closed.reset();
    for (std::int64_t id : old) drop_recording(c, id);
  }
}
