#pragma once
// The writer of the journal: the caller's thread (the GUI thread) queues what happens to the
// recording and never waits on the disk; a worker thread of its own commits the queue to the
// SQLite file in one transaction every `commit_ms` (WAL, synchronous=FULL, so a crash or a
// power cut loses at most the last commit period), or each time the caller says so (commit_due,
// on its own clock). A
// commit that fails (full disk, the file removed) is kept and tried again every `retry_ms`;
// health() tells the caller. A file removed while written is made anew with the open recordings'
// rows; recreated() tells the caller, who gives their points again after resync().
//
// A close that cannot wait for the last commit (a busy disk) keeps what is not committed in a
// small side file beside the journal, `<journal>-pending`, written without waiting on the disk;
// the next writer on the file applies it, before anything else, and removes it. Points that the
// cut-off commit did write after all are not applied twice (each graph's points are counted).
//
// Size: closed recordings beyond `keep_closed`, and the oldest closed ones while the database
// holds more than `max_bytes`, are removed (never an open one); the write-ahead log is kept
// small by checkpoints and, where commits are synced, written out once to that size, so that
// the commits overwrite it instead of growing it.
//
// Ids of recordings and graphs are handed out by the writer on the caller's thread, so points
// can name their graph before its row is written. All members but health() and
// committed_points() are for one caller thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"

struct sqlite3;

struct Journal_start {
  std::int64_t id;
  std::int64_t started_utc_ms;
  int utc_offset_min;
  std::string program_version;
  std::optional<Journal_source> source = std::nullopt;  // the graph data file it began with
};

struct Journal_point {
  std::int64_t graph;
  double t;
  double value;
  std::int64_t utc_ms;
  bool has_utc;  // false: a point without a wall-clock time
};

class Journal_writer {
 public:
  struct Options {
    // 0: commits come from the caller's clock (commit_due), not from the worker's. A point
    // waits this long at most: with the commit's own time, within the second that a crash, a
    // kill or a power cut may lose.
    unsigned commit_ms = 750;
    unsigned retry_ms = 3000;
    unsigned keep_closed = 10;  // closed recordings kept; older ones are removed
    std::uint64_t max_bytes = std::uint64_t{2048} << 20;  // of the database's used pages
    // Each commit on the disk (fsync) before the next; false: left to the system (a crash of
    // the program loses nothing, a power cut may).
    bool durable = true;
    // Called on the worker in each commit before it is made final, told whether finish() has
    // given the commit up: a seam for a slow or failing disk. Throwing fails the commit.
    std::function<void(const std::atomic<bool>& given_up)> before_commit;
    // Called on the caller's thread after each change is queued (not under the writer's lock):
    // where the caller's clock asks for commits (commit_due) as changes come.
    std::function<void()> queued;
  };
  struct Health {
    bool ok = true;
    std::string reason;  // of the last failure, with the system's reason
  };
  // What finish() kept in the side file when it could not commit everything.
  struct Kept {
    bool timed_out = false;    // the worker was still in a commit (else: the last one failed)
    bool written = false;      // the side file holds it
    std::uint64_t points = 0;  // not committed at the end
    std::string reason;        // why the side file could not be written
  };
  // What the constructor did with a side file left by the last finish().
  struct Applied {
    bool found = false;
    std::uint64_t points = 0;        // of it, now in the journal
    std::filesystem::path moved_to;  // not empty: it could not be read and was moved there
    std::string reason;              // why it was not applied
  };

  // Opens `file` (taken with open_journal; `lock` stays held while the writer lives), applies a
  // side file of the last finish() and starts the worker. Throws Journal_error when the file
  // cannot be opened.
  Journal_writer(std::filesystem::path file, Journal_lock lock, Options options);
  Journal_writer(std::filesystem::path file, Journal_lock lock)
      : Journal_writer(std::move(file), std::move(lock), Options{}) {}
  // finish().
  ~Journal_writer();
  Journal_writer(const Journal_writer&) = delete;
  Journal_writer& operator=(const Journal_writer&) = delete;

  std::int64_t new_recording_id() { return next_recording_++; }
  std::int64_t new_graph_id() { return next_graph_++; }

  // A new open recording; with `existing`, one already in the file that goes on (restored).
  void begin_recording(const Journal_start& start, bool existing = false);
  // The graphs of the recording now, in list order; its rows not listed go, with their points.
  void set_graphs(std::int64_t recording, std::vector<Journal_graph_row> rows);
  void append(const Journal_point& p);
  // The points of one reply at once: a commit asked for meanwhile takes all of them or none.
  void append(std::span<const Journal_point> points);
  // The file was made anew (recreated() moved on to `generation`): the points that follow are
  // the open recordings' from their first; points appended before this call are dropped.
  void resync(std::uint64_t generation);
  void add_event(std::int64_t recording, std::int64_t utc_ms, std::string text);
  void set_saved(std::int64_t recording, bool saved);
  // Closes the recording (kept) and removes the oldest closed ones beyond keep_closed.
  void close_recording(std::int64_t recording);

  // With commit_ms 0, the caller's clock at `now_ms`: what is queued is committed now, without
  // waiting for it; after a failed commit, at the first call retry_ms after the failure. True
  // when a commit was asked for (false: nothing queued, or a retry not due yet).
  bool commit_due(std::uint64_t now_ms);
  // Something is queued, asked for, being written or failed and held for a retry.
  bool waiting() const;
  // Waits (at most `timeout`) until no commit asked for by commit_due is still to be written or
  // being written, as when the caller's clock moves slower than the disk (a benchmark on a
  // manual clock); true when none is.
  bool settle(std::chrono::milliseconds timeout);
  // Asks for a commit now and waits for it; true when everything queued before is committed.
  bool sync(std::chrono::milliseconds timeout);
  // One last commit of everything queued, then the worker ends. Idempotent. Waits at most
  // `limit`: a commit still running then is interrupted (what was committed before stays, with
  // the write-ahead log left for the next start); false then, and false when the last commit
  // failed. What was not committed is kept in the side file (kept() tells).
  bool finish(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
  // finish(), but a worker still on the disk when `limit` has run out is not waited for: it is
  // let go, ends by itself and frees this writer (true returned: the caller must release it,
  // never delete it). For the end of the program, which must not wait on a busy disk.
  struct End {
    bool committed;
    bool let_go;
    Kept kept;
  };
  End finish_or_let_go(std::chrono::milliseconds limit);
  Kept kept() const;
  const Applied& applied() const { return applied_; }

  Health health() const;
  std::uint64_t committed_points() const;
  // How many times the file was made anew after it was removed; 0 at first.
  std::uint64_t recreated() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Begin {
    Journal_start start;
    bool existing;
  };
  struct Graphs {
    std::int64_t recording;
    std::vector<Journal_graph_row> rows;
  };
  struct Points {
    std::vector<Journal_point> points;
  };
  struct Event {
    std::int64_t recording;
    std::int64_t utc_ms;
    std::string text;
  };
  struct Saved {
    std::int64_t recording;
    bool saved;
  };
  struct Close {
    std::int64_t recording;
  };
  struct Resync {
    std::uint64_t generation;
  };
  using Op = std::variant<Begin, Graphs, Points, Event, Saved, Close, Resync>;
  struct Connection;
  struct Codec;

  void enqueue(Op op);
  // Waits for the worker's end at most `limit`; interrupts it and keeps what is not committed in
  // the side file when it does not end in time or its last commit failed. True: it has ended.
  bool wait_end(std::chrono::milliseconds limit);
  void keep_uncommitted(std::unique_lock<std::mutex>& lock);
  void apply_side_file();
  std::filesystem::path side_file() const;
  void run();
  // Applies `work` in one transaction; false (with health set) on a failure.
  bool commit(const std::vector<Op>& work);
  void apply(const Op& op);
  void apply_graphs(const Graphs& g);
  void apply_points(const Points& p);
  void apply_close(const Close& cl);
  void drop_recording(std::int64_t id);
  void drop_graph(std::int64_t id);
  // Closed recordings, oldest first, while the database is larger than max_bytes.
  void keep_in_size();
  void replay();
  std::int64_t started_of(std::int64_t recording);
  struct Graph_state;
  // Applying a side file: true for a point of `graph` the journal holds already.
  bool already_there(std::int64_t graph, Graph_state& g);
  // After a commit: what it changed becomes the committed state (ok), or is undone.
  void settle_state(bool ok, bool whole);
  // The connection's wait on a lock held elsewhere, given up once finish() runs out of time.
  void watch_busy();

  std::filesystem::path file_;
  Journal_lock lock_;
  Options options_;
  std::int64_t next_recording_ = 1;
  std::int64_t next_graph_ = 1;

  // Worker only: the connection and, for a file made anew after it was removed, the open
  // recordings with their graphs as last written; each graph's recording start (its points'
  // times are stored from it) and next sequence number.
  struct Graph_state {
    std::int64_t recording;
    std::int64_t started_utc_ms;
    std::int64_t next_seq;
    bool touched = false;  // apply_points' mark while it runs
  };
  std::unique_ptr<Connection> conn_;
  std::map<std::int64_t, Graphs> open_recordings_;
  std::map<std::int64_t, Journal_start> open_starts_;
  std::map<std::int64_t, Graph_state> graph_state_;
  std::uint64_t dropping_until_ = 0;  // points are dropped until this generation's resync
  // The side file being applied: each graph's points the journal held before, those of the
  // file's that are there already (the cut-off commit went through after all) are passed over.
  bool applying_ = false;
  std::map<std::int64_t, std::int64_t> had_points_;
  Applied applied_;
  // The commit under way: each graph's point count before it (to undo it on a failure).
  std::map<std::int64_t, std::int64_t> seq_before_;
  // apply_points' own: the points each recording got, with their first and last rowid, and
  // the graphs that got some.
  struct Added {
    std::int64_t recording, points, first, last;
  };
  std::vector<Added> added_;
  std::vector<std::int64_t> touched_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Op> pending_;
  // Taken by the worker for the commit it is in (written only under the mutex): what a close
  // keeps when that commit does not end. With the worker's state as the last commit left it
  // (written by the worker under the mutex; the graphs' part kept up graph by graph).
  std::vector<Op> in_flight_;
  struct Worker_state {
    std::map<std::int64_t, Graphs> open_recordings;
    std::map<std::int64_t, Journal_start> open_starts;
    std::map<std::int64_t, Graph_state> graph_state;
    std::uint64_t dropping_until = 0;
  };
  Worker_state committed_state_;
  Kept kept_;
  bool let_go_ = false;          // the worker frees this writer when it ends
  std::uint64_t queued_ = 0;     // changes queued so far (a point each)
  std::uint64_t committed_ = 0;  // of those, committed
  std::uint64_t failures_ = 0;
  std::uint64_t committed_points_ = 0;
  bool flush_ = false;
  bool due_ = false;               // commit_due asked for a commit
  bool committing_ = false;        // the worker holds work taken from the queue
  std::uint64_t due_ms_ = 0;       // the caller's clock at that call
  std::uint64_t retry_at_ms_ = 0;  // by the caller's clock, after a failed commit
  bool stop_ = false;
  bool stopped_ = false;                  // the worker has ended
  std::atomic<bool> interrupted_{false};  // finish() ran out of time
  sqlite3* live_db_ = nullptr;            // the worker's connection, for an interrupt
  std::uint64_t recreated_ = 0;
  Health health_;
  std::thread worker_;
};
