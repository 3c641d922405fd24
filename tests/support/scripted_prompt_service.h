#pragma once
// The prompt service of the tests.

#include <deque>
#include <optional>
#include <vector>

#include "gui/common/prompt_service.h"

// Test double: records every prompt and answers from queues. With an empty queue a question is
// answered No, a file or colour dialog is cancelled and printing is cancelled.
class Scripted_prompt_service : public Prompt_service {
 public:
  struct Record {
    Kind kind;
    QString text;  // message text or dialog title
  };

  void error(QWidget* parent, const QString& text) override;
  void message(QWidget* parent, const QString& text) override;
  Answer question(QWidget* parent, const QString& text, bool with_cancel) override;
  std::optional<QString> open_file(QWidget* parent, const File_dialog& d) override;
  std::optional<QString> save_file(QWidget* parent, const File_dialog& d) override;
  std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
  bool print_setup(QWidget* parent, QPrinter& printer, const QString& folder) override;
  std::unique_ptr<Progress_box> progress(QWidget* parent, const QString& title,
                                         const QString& text) override;

  std::deque<Answer> answers;
  // The first start's offer of the network configuration dialog (Rs::Net_config_offer) is
  // answered from its own queue (No when empty) and counted here, not in `records`: the window
  // tests that start without a network keep their answers and records.
  std::deque<Answer> net_offer_answers;
  int net_offers = 0;
  std::deque<std::optional<QString>> files;
  std::deque<std::optional<QColor>> colors;
  std::vector<QColor> colors_offered;  // `initial` of every colour dialog
  // Output file of a print; empty: cancel.
  std::deque<QString> print_files;
  std::vector<QString> print_folders;  // `folder` of every print dialog

  // Every progress dialog asked for, and what it was told.
  struct Progress_record {
    QString title, text;
    int updates = 0;
    std::uint64_t done = 0, total = 0;
    bool open = true;     // the work has not ended it yet
    bool orderly = true;  // done never went back nor past total
  };
  std::vector<Progress_record> progress_boxes;
  // The user presses "Отмена" at this update of the next progress dialog (1 = the first); 0:
  // never. Cleared when used.
  int cancel_progress_at = 0;

  std::vector<Record> records;            // messages, errors and questions in order
  std::vector<File_dialog> file_dialogs;  // every file dialog shown
  QStringList texts() const;
  void clear_records() {
    records.clear();
    file_dialogs.clear();
    progress_boxes.clear();
  }

 private:
  std::optional<QString> next_file();
};
