#pragma once
// The main window's side of the journal of the recording (journal.sqlite in the program folder):
// takes the folder's journal at start-up, finds the recording a crash left unsaved and restores
// it into the store, forwards what happens to the store to the journal (core Store_journal,
// whose writer commits on a thread of its own, so the GUI thread never waits on the disk), and
// watches the writer's health: a journal that cannot be written is told once in the log and on
// the status bar, and again when it works once more. GUI thread only.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/adapter/timer.h"
#include "core/journal/journal_reader.h"
#include "core/journal/store_journal.h"

class Data_store;
class Log;

class Recording_journal {
 public:
  // The text of the journal's status bar panel; empty: the panel hides.
  using Status_handler = std::function<void(const QString&)>;
  using Clock = std::function<std::int64_t()>;  // UTC milliseconds

  // `log` and `timers` outlive this object.
  Recording_journal(std::filesystem::path dir, Log& log, Timer_service& timers, Clock clock,
                    Status_handler status);
  ~Recording_journal();
  Recording_journal(const Recording_journal&) = delete;
  Recording_journal& operator=(const Recording_journal&) = delete;

  // Takes the folder's journal (and, holding it, removes the program's stale temporary files
  // there). Everything is logged; returns the text of the one error box to show (a journal
  // moved aside), empty when there is none.
  QString open(const Journal_writer::Options& options = {});
  bool active() const { return journal_->active(); }
  Store_journal& store_journal() { return *journal_; }

  // The recording a crash left unsaved, if any.
  std::optional<Journal_recording> restorable() const;
  // "Обнаружена несохранённая запись от … (N точек).\nВосстановить её?"
  static QString restore_question(const Journal_recording& recording);
  struct Restored {
    bool cancelled = false;  // the store is as it was; the recording stays in the journal
    QString warning;         // the source file's points could not be had (gone, changed)
  };
  // Puts the recording's graphs and points into `store` in place of its graphs, and goes on
  // writing into it; the progress may cancel. Throws Journal_error (then the store is as it
  // was).
  Restored restore(const Journal_recording& recording, Data_store& store,
                   const Ksv::Progress& progress = {});
  // Closes (keeping them) the recordings that earlier runs left open, but `keep`.
  void close_left_open(std::int64_t keep);

  // At the end: commits everything, waiting on the disk 2 s at most (a commit cut off then is
  // logged); the recording stays open (restorable) when `keep_open`.
  void finish(bool keep_open);

 private:
  void check_health();

  std::filesystem::path dir_;
  Log& log_;
  Clock clock_;
  Status_handler status_;
  std::unique_ptr<Store_journal> journal_;
  Timer health_timer_;
  bool failing_ = false;
  bool finished_ = false;
};
