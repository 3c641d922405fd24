/*
 * Holds a journal object from construction on, first without a writer, and replaces it with one
 * that writes once open() has taken the folder. From then on a timer compares the writer's health
 * with failing_ and reports only the changes. The restore path reads the same file back through a
 * separate Journal_reader, fills a temporary store and swaps it into the caller's. finish() does
 * its work once, whether the owner or the destructor calls it first.
 */
#include "gui/mainwindow/recording_journal.h"

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "core/data/data_series.h"
#include "core/fileio/atomic_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/log/log.h"
#include "gui/common/texts.h"

#ifndef KSV_VERSION
// A build that defines no version still compiles and gives the journal "0".
#define KSV_VERSION "0"
#endif

namespace {
// How often the writer's health is looked at; its own retries run every few seconds.
constexpr unsigned health_period_ms = 1000;
}  // namespace

// The null writer lets the other methods dereference journal_ without a check, even before open()
// or after it has failed. clock_ is declared before journal_, so it is already set when it is
// passed on here.
Recording_journal::Recording_journal(std::filesystem::path dir, Log& log, Timer_service& timers,
                                     Clock clock, Status_handler status)
    : dir_(std::move(dir)),
      log_(log),
      clock_(std::move(clock)),
      status_(std::move(status)),
      journal_(std::make_unique<Store_journal>(nullptr, clock_, KSV_VERSION)),
      health_timer_(timers) {
  health_timer_.set_interval(health_period_ms);
  health_timer_.set_handler([this] { check_health(); });
}

// Does nothing when finish() has already run, so an earlier finish(true) keeps the recording open.
Recording_journal::~Recording_journal() { finish(false); }

QString Recording_journal::open() {
  Journal_open_result r = open_journal(dir_, std::chrono::system_clock::now());
  QString error;
  if (!r.moved_to.empty()) {
    log_.write("journal moved aside to " + r.moved_to.filename().string() + ": " + r.reason);
    error = Rs::Journal_moved_aside.arg(QString::fromStdString(r.moved_to.string()),
                                        QString::fromStdString(r.reason));
  }
  // Tested before `usable`, and the return matters: the cleanup below would otherwise delete
  // temporary files that the other copy may be writing.
  if (r.in_use) {
    log_.write("journal in use by another running copy of the program: recording without it");
    if (status_) status_(Rs::Journal_in_use);
    return error;
  }
  if (!r.usable) {
    log_.write("journal unavailable: " + r.reason);
    if (status_) status_(Rs::Journal_unavailable);
    return error;
  }
  // The folder is this copy's now: temporary files of a write killed half-way are stale.
  for (const std::string& name : Ksv::remove_stale_temp_files(dir_))
    log_.write("stale temporary file removed: " + name);
  try {
    // The lock moves into the writer, which holds the folder from here on. If a constructor
    // throws, the assignment does not happen and the journal without a writer stays in place.
    journal_ = std::make_unique<Store_journal>(
        std::make_unique<Journal_writer>(r.file, std::move(r.lock)), clock_, KSV_VERSION);
  } catch (const std::exception& e) {
    log_.write(std::string("journal unavailable: ") + e.what());
    if (status_) status_(Rs::Journal_unavailable);
    return error;
  }
  health_timer_.set_enabled(true);
  return error;
}

std::optional<Journal_recording> Recording_journal::restorable() const {
  if (!journal_->active()) return std::nullopt;
  try {
    return restorable_recording(Journal_reader(journal_->writer()->file()).recordings());
  } catch (const std::exception& e) {
    log_.write(std::string("journal cannot be read: ") + e.what());
    return std::nullopt;
  }
}

QString Recording_journal::restore_question(const Journal_recording& recording) {
  return Rs::Restore_recording_query.arg(
      QString::fromStdString(journal_time_text(recording.started_utc_ms, recording.utc_offset_min)),
      Rs::points_count(static_cast<std::uint64_t>(recording.points)));
}

// Needs a journal with a writer. The points are read into a second store on the same chart, and
// the swap comes last, so an exception while reading leaves `store` with its own graphs.
void Recording_journal::restore(const Journal_recording& recording, Data_store& store) {
  const Journal_reader reader(journal_->writer()->file());
  Data_store restored(store.chart(), store.click_handler());
  journal_->restore(reader, recording, restored);
  store.swap(restored);
  // The graphs the store held (from lgc.txt, without points) leave the chart with `restored`.
  log_.write("recording restored: " + std::to_string(recording.points) + " points");
}

void Recording_journal::close_left_open(std::int64_t keep) {
  if (!journal_->active()) return;
  std::vector<Journal_recording> recs;
  try {
    // The list is complete before the first discard, so the loop does not read a file it is
    // changing. If reading fails, the recordings stay open.
    recs = Journal_reader(journal_->writer()->file()).recordings();
  } catch (const std::exception&) {
    return;
  }
  for (const Journal_recording& r : recs)
    if (r.open && r.id != keep) journal_->discard(r.id);
}

void Recording_journal::finish(bool keep_open) {
  if (finished_) return;
  // Set before the work, so the first caller's keep_open decides and later calls return at once.
  finished_ = true;
  health_timer_.set_enabled(false);
  journal_->finish(keep_open);
}

void Recording_journal::check_health() {
  Journal_writer* w = journal_->writer();
  if (w == nullptr) return;
  const Journal_writer::Health h = w->health();
  // Only a change of state is told: checks that give good, bad, bad, good write one line at the
  // second and one at the fourth.
  if (!h.ok && !failing_) {
    failing_ = true;
    log_.write("journal cannot be written: " + h.reason);
    if (status_) status_(Rs::Journal_unavailable);
  } else if (h.ok && failing_) {
    failing_ = false;
    log_.write(std::string("journal is written again"));
    if (status_) status_(QString());
  }
}
