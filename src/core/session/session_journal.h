#pragma once
// The session's side of the journal of the recording (journal.sqlite in the program folder):
// takes the folder's journal at start-up, finds the recording a crash left unsaved and restores
// it into the store, forwards what happens to the store to the journal (Store_journal, whose
// writer commits on a thread of its own, within a commit period of the session's timer service,
// so the caller never waits on the disk), and watches the writer's health: a journal that cannot
// be written is logged once, and again when it works once more; the health handler is told each
// change. Single thread (the session's).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/adapter/timer.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_writer.h"
#include "core/journal/store_journal.h"
#include "core/settings/app_settings.h"

class Data_store;
class Log;

// The writer's options from [Journal] (KeepRecordings, MaxMiB, Sync).
Journal_writer::Options journal_options(const Journal_settings& settings);

enum class Journal_health {
  ok,           // written (or not yet opened)
  unavailable,  // cannot be opened or written: the recording goes on in memory
  in_use,       // another running copy holds the folder's journal
};

class Session_journal {
 public:
  using Health_handler = std::function<void(Journal_health)>;
  using Clock = std::function<std::int64_t()>;  // UTC milliseconds

  struct Open_outcome {
    // Not empty: the unreadable journal was moved there (the user is told), for `reason`.
    std::filesystem::path moved_to;
    std::string reason;
  };

  // `log` and `timers` outlive this object.
  Session_journal(std::filesystem::path dir, Log& log, Timer_service& timers, Clock clock,
                  std::string program_version, Health_handler health);
  ~Session_journal();
  Session_journal(const Session_journal&) = delete;
  Session_journal& operator=(const Session_journal&) = delete;

  // Takes the folder's journal (and, holding it, removes the program's stale temporary files
  // there). Everything is logged.
  Open_outcome open(const Journal_writer::Options& options = {});
  // The same with the folder's lock taken already (by a program that takes its folder first).
  Open_outcome open(Folder_lock folder, const Journal_writer::Options& options = {});
  // Each commit on the disk before the next (the default); off only where the disk's durability
  // is not what is looked at (tests). Before open().
  void set_durable(bool on) { durable_ = on; }
  // How long the end waits on the journal's last commit (2 s); shorter only in tests.
  void set_close_limit(std::chrono::milliseconds limit) { close_limit_ = limit; }
  bool active() const { return journal_->active(); }
  Store_journal& store_journal() { return *journal_; }
  Journal_health health() const { return health_; }

  // The recording a crash left unsaved, if any.
  std::optional<Journal_recording> restorable() const;
  struct Restored {
    bool cancelled = false;  // the store is as it was; the recording stays in the journal
    // The points of the graph file the recording began with could not be had: only the
    // journal's came back.
    bool source_missing = false;
    Source_state source = Source_state::same;  // gone or changed; same: not a graph file
    std::string source_path;
  };
  // Puts the recording's graphs and points into `store` in place of its graphs, and goes on
  // writing into it; the progress may cancel. Throws Journal_error (then the store is as it
  // was).
  Restored restore(const Journal_recording& recording, Data_store& store,
                   const Ksv::Progress& progress = {});
  // Closes (keeping them) the recordings that earlier runs left open, but `keep`.
  void close_left_open(std::int64_t keep);

  // At the end: commits everything, waiting on the disk 2 s at most (a commit cut off then is
  // logged, and what it held kept for the next start); the recording stays open (restorable)
  // when `keep_open`.
  void finish(bool keep_open);

 private:
  void queued();
  void ask(std::uint64_t now);
  void commit_timer_fired();
  void check_health();
  void set_health(Journal_health h);

  std::filesystem::path dir_;
  Log& log_;
  Clock clock_;
  std::string version_;
  Health_handler on_health_;
  std::unique_ptr<Store_journal> journal_;
  Timer_service& timers_;
  // The commit period on the session's clock: a point queued waits this long at most.
  unsigned commit_ms_ = 0;
  std::optional<std::uint64_t> asked_ms_;  // when the last commit was asked for
  // Runs only while the writer has work not seen through: a period after the last commit asked
  // for, it asks for the next one (or sees the last one's failure).
  Timer commit_timer_;
  Journal_health health_ = Journal_health::ok;
  bool failing_ = false;
  bool finished_ = false;
  bool durable_ = true;
  std::chrono::milliseconds close_limit_{2000};
};
