/*
 * Ties a session's recording to the journal on disk: opens it, restores what a crash left, paces
 * the commits and reports trouble. journal_ is never null; it starts as a Store_journal without a
 * writer, and open() replaces it only once a writer could be made. A change queued in the writer
 * reaches queued(), which either calls ask() at once or leaves it to commit_timer_, whose handler
 * calls ask() again while work is waiting. Along that path check_health() turns the writer's state
 * into log lines and health changes. finish() ends it all, and only its first call counts.
 */
#include "core/session/session_journal.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "core/data/data_series.h"
#include "core/fileio/atomic_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/log/log.h"

Journal_writer::Options journal_options(const Journal_settings& settings) {
  Journal_writer::Options o;
  // A negative setting becomes 0 before the cast; -1 cast directly would ask for 4294967295
  // recordings.
  o.keep_closed = static_cast<unsigned>(std::max(0, settings.keep_recordings));
  // Widened to 64 bits before the shift from MiB to bytes: 64 gives 67108864, and 4096 would
  // already overflow 32 bits. The limit is at least 1 MiB.
  o.max_bytes = static_cast<std::uint64_t>(std::max(1, settings.max_mib)) << 20;
  o.durable = settings.sync;
  return o;
}

// journal_ is built from the members clock_ and version_, because the parameters have been moved
// from by then. This relies on both being declared before journal_ in the class.
Session_journal::Session_journal(std::filesystem::path dir, Log& log, Timer_service& timers,
                                 Clock clock, std::string program_version, Health_handler health)
    : dir_(std::move(dir)),
      log_(log),
      clock_(std::move(clock)),
      version_(std::move(program_version)),
      on_health_(std::move(health)),
      journal_(std::make_unique<Store_journal>(nullptr, clock_, version_)),
      timers_(timers),
      commit_timer_(timers) {
  commit_timer_.set_handler([this] { commit_timer_fired(); });
}

// Does nothing after an earlier finish(), so a recording left open by finish(true) stays open.
Session_journal::~Session_journal() { finish(false); }

// health_ is set before the handler runs, so a handler that asks health() gets the new value.
void Session_journal::set_health(Journal_health h) {
  if (health_ == h) return;
  health_ = h;
  if (on_health_) on_health_(h);
}

Session_journal::Open_outcome Session_journal::open(const Journal_writer::Options& options) {
  return open(take_folder_lock(dir_), options);
}

// A journal moved aside is noted in the outcome first, since that can go together with success or
// with a later failure. Each early return leaves the writerless journal_ in place, so the session
// records on without a journal.
Session_journal::Open_outcome Session_journal::open(Folder_lock folder,
                                                    const Journal_writer::Options& options) {
  Journal_open_result r = open_journal(dir_, std::move(folder), std::chrono::system_clock::now());
  Open_outcome outcome;
  if (!r.moved_to.empty()) {
    log_.write("journal moved aside to " + r.moved_to.filename().string() + ": " + r.reason);
    outcome.moved_to = r.moved_to;
    outcome.reason = r.reason;
  }
  if (r.in_use) {
    log_.write("journal in use by another running copy of the program: recording without it");
    set_health(Journal_health::in_use);
    return outcome;
  }
  if (!r.usable) {
    log_.write("journal unavailable: " + r.reason);
    set_health(Journal_health::unavailable);
    return outcome;
  }
  // The folder is this copy's now: temporary files of a write killed half-way are stale.
  for (const std::string& name : Ksv::remove_stale_temp_files(dir_))
    log_.write("stale temporary file removed: " + name);
  Journal_writer::Options o = options;
  o.durable = o.durable && durable_;
  // The commit period runs on the session's clock, as the polling does.
  commit_ms_ = o.commit_ms;
  // The writer gets 0 because the period is kept here, in commit_ms_. If that is 0 too, no
  // callback is set and this class never asks for a commit.
  o.commit_ms = 0;
  if (commit_ms_ > 0) o.queued = [this] { queued(); };
  try {
    // The folder's lock is handed on to the writer. If making it throws, the assignment does not
    // happen and journal_ stays the writerless one.
    journal_ = std::make_unique<Store_journal>(
        std::make_unique<Journal_writer>(r.file, std::move(r.lock), o), clock_, version_);
  } catch (const std::exception& e) {
    log_.write(std::string("journal unavailable: ") + e.what());
    set_health(Journal_health::unavailable);
    return outcome;
  }
  const Journal_writer::Applied& a = journal_->writer()->applied();
  if (!a.moved_to.empty())
    log_.write("journal: points kept at the last close moved aside to " +
               a.moved_to.filename().string() + ": " + a.reason);
  else if (a.found && !a.reason.empty())
    log_.write("journal: points kept at the last close not applied: " + a.reason);
  else if (a.found)
    log_.write("journal: " + std::to_string(a.points) + " points kept at the last close applied");
  if (commit_ms_ > 0) commit_timer_.set_interval(commit_ms_);
  return outcome;
}

std::optional<Journal_recording> Session_journal::restorable() const {
  if (!journal_->active()) return std::nullopt;
  try {
    return restorable_recording(Journal_reader(journal_->writer()->file()).recordings());
  } catch (const std::exception& e) {
    log_.write(std::string("journal cannot be read: ") + e.what());
    return std::nullopt;
  }
}

// Loads into a store of its own and swaps it in only when complete, so a cancel or an exception
// leaves `store` untouched. The writer is used without a check: open() must have succeeded before.
Session_journal::Restored Session_journal::restore(const Journal_recording& recording,
                                                   Data_store& store,
                                                   const Ksv::Progress& progress) {
  const Journal_reader reader(journal_->writer()->file());
  Data_store restored(store.chart(), store.click_handler());
  const Recording_load load = journal_->restore(reader, recording, restored, progress);
  Restored out;
  if (load.cancelled) {
    log_.write("restore of the recording cancelled: it stays in the journal");
    out.cancelled = true;
    return out;
  }
  store.swap(restored);
  // The graphs the store held (from lgc.txt, without points) leave the chart with `restored`.
  std::int64_t points = recording.points;
  // Points from the source file are counted on top of the journal's: 500 in the journal and two
  // graphs with 200 and 300 from the file are logged as 1000.
  for (const auto& [g, n] : load.source_points) points += n;
  log_.write("recording restored: " + std::to_string(points) + " points");
  if (recording.source && (load.source != Source_state::same || load.source_unreadable)) {
    out.source_missing = true;
    out.source = load.source;
    out.source_path = recording.source->path;
    log_.write("source file of the recording " +
               std::string(load.source == Source_state::gone      ? "not found"
                           : load.source == Source_state::changed ? "changed"
                                                                  : "unreadable") +
               ": " + recording.source->path + "; only the journal's points restored");
  }
  return out;
}

// The list is complete and its reader destroyed before the first discard() changes the journal. If
// it cannot be read, nothing is closed.
void Session_journal::close_left_open(std::int64_t keep) {
  if (!journal_->active()) return;
  std::vector<Journal_recording> recs;
  try {
    recs = Journal_reader(journal_->writer()->file()).recordings();
  } catch (const std::exception&) {
    return;
  }
  for (const Journal_recording& r : recs)
    if (r.open && r.id != keep) journal_->discard(r.id);
}

void Session_journal::finish(bool keep_open) {
  if (finished_) return;
  finished_ = true;
  commit_timer_.set_enabled(false);
  if (journal_->finish(keep_open, close_limit_)) return;
  const Journal_writer::Kept& k = journal_->kept();
  if (k.timed_out)
    log_.write(
        "journal not committed at close within 2 s: the last points are not in it; the "
        "write-ahead log is left for the next start");
  else if (Journal_writer* w = journal_->writer())
    log_.write("journal not committed at close: " + w->health().reason);
  // Logged in addition to the cause above: what became of the points that were not committed.
  if (k.written)
    log_.write("journal: " + std::to_string(k.points) + " points not committed kept in " +
               std::string(Ksv::journal_file_name) + "-pending for the next start");
  else if (!k.reason.empty())
    log_.write("journal: the points not committed cannot be kept: " + k.reason);
}

void Session_journal::queued() {
  // With the change that queues it, so that a recording's commits cost no wakeup of their own:
  // at once when half a period has gone since the last, else by the timer a period on, unless
  // a later change comes first. A point so waits a period at most.
  if (finished_ || journal_->writer() == nullptr) return;
  const std::uint64_t now = timers_.now_ms();
  // With a period of 1000 ms, a change 500 ms or more after the last ask is committed now, as is
  // the very first one. A change after 300 ms waits for the timer; one already running is left
  // alone, so steady changes do not put it off.
  if (!asked_ms_ || now - *asked_ms_ >= commit_ms_ / 2)
    ask(now);
  else if (!commit_timer_.enabled())
    commit_timer_.set_enabled(true);
}

void Session_journal::ask(std::uint64_t now) {
  // The last commit's outcome is seen here; the timer looks again a period on (at this one's,
  // and at anything queued after it that no change comes to take).
  check_health();
  // asked_ms_ moves on only when commit_due() says yes; otherwise the next change is still
  // measured from the earlier ask.
  if (journal_->writer()->commit_due(now)) asked_ms_ = now;
  // Off and on again, so that the period is counted from this ask.
  commit_timer_.set_enabled(false);
  commit_timer_.set_enabled(true);
}

void Session_journal::commit_timer_fired() {
  Journal_writer* w = journal_->writer();
  if (w == nullptr) return;
  if (w->waiting()) {
    ask(timers_.now_ms());
    return;
  }
  // Everything asked for is written: nothing to look at until the next change.
  check_health();
  commit_timer_.set_enabled(false);
}

// Acts only when failing_ flips, so repeated failures log one line. failing_ is kept apart from
// health_, which open() can also set to unavailable.
void Session_journal::check_health() {
  Journal_writer* w = journal_->writer();
  if (w == nullptr) return;
  const Journal_writer::Health h = w->health();
  if (!h.ok && !failing_) {
    failing_ = true;
    log_.write("journal cannot be written: " + h.reason);
    set_health(Journal_health::unavailable);
  } else if (h.ok && failing_) {
    failing_ = false;
    log_.write(std::string("journal is written again"));
    set_health(Journal_health::ok);
  }
}
