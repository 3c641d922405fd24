/*
 * Replaces dialogs with queues: each prompt is logged, then takes the front entry of its queue, or
 * falls back to a refusal when the queue is empty. Nothing blocks, so the answers must be queued
 * before the code under test asks. Progress boxes differ in that they write back into their record
 * for as long as they live.
 */
#include "support/scripted_prompt_service.h"

#include <QPrinter>

#include "gui/common/texts.h"

void Scripted_prompt_service::error(QWidget*, const QString& text) {
  records.push_back({Kind::error, text});
}

void Scripted_prompt_service::message(QWidget*, const QString& text) {
  records.push_back({Kind::information, text});
}

Prompt_service::Answer Scripted_prompt_service::question(QWidget*, const QString& text,
                                                         bool with_cancel) {
  // Handled before anything is recorded, so this offer neither uses up an ordinary answer nor
  // appears among the records.
  if (text == Rs::Net_config_offer) {
    ++net_offers;
    if (net_offer_answers.empty()) return Answer::no;
    const Answer a = net_offer_answers.front();
    net_offer_answers.pop_front();
    return a;
  }
  records.push_back({Kind::warning, text});
  if (answers.empty()) return Answer::no;
  Answer a = answers.front();
  answers.pop_front();
  // A dialog without a Cancel button cannot return cancel, so a queued cancel counts as No there.
  if (a == Answer::cancel && !with_cancel) a = Answer::no;
  return a;
}

std::optional<QString> Scripted_prompt_service::open_file(QWidget*, const File_dialog& d) {
  file_dialogs.push_back(d);
  return next_file();
}

std::optional<QString> Scripted_prompt_service::save_file(QWidget*, const File_dialog& d) {
  file_dialogs.push_back(d);
  return next_file();
}

// An empty queue and a queued nullopt both mean a cancelled dialog, but the nullopt is used up, so
// a test can cancel one dialog and answer the next.
std::optional<QString> Scripted_prompt_service::next_file() {
  if (files.empty()) return std::nullopt;
  const bool chosen = files.front().has_value();
  const QString name = chosen ? *files.front() : QString();
  files.pop_front();
  if (!chosen) return std::nullopt;
  return name;
}

std::optional<QColor> Scripted_prompt_service::color(QWidget*, const QColor& initial) {
  colors_offered.push_back(initial);
  if (colors.empty()) return std::nullopt;
  auto c = colors.front();
  colors.pop_front();
  return c;
}

bool Scripted_prompt_service::print_setup(QWidget*, QPrinter& printer, const QString& folder) {
  print_folders.push_back(folder);
  if (print_files.empty()) return false;
  // Printing goes to a PDF file, so no real printer is needed.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(print_files.front());
  print_files.pop_front();
  return true;
}

namespace {

class Scripted_progress_box : public Prompt_service::Progress_box {
 public:
  // The record must already be appended, as the index is that of the last one. An index stays
  // valid when a later box makes the vector reallocate, where a pointer would not; the records
  // must not be cleared while a box is open.
  Scripted_progress_box(std::vector<Scripted_prompt_service::Progress_record>& all, int cancel_at)
      : all_(all), index_(all.size() - 1), cancel_at_(cancel_at) {}
  ~Scripted_progress_box() override { all_[index_].open = false; }
  bool update(std::uint64_t done, std::uint64_t total) override {
    auto& r = all_[index_];
    if (done > total || done < r.done) r.orderly = false;
    ++r.updates;
    r.done = done;
    r.total = total;
    // With cancel_at 3, updates 1 and 2 return true, the third and any later one false.
    return cancel_at_ == 0 || r.updates < cancel_at_;
  }

 private:
  std::vector<Scripted_prompt_service::Progress_record>& all_;
  std::size_t index_;
  int cancel_at_;
};

}  // namespace

std::unique_ptr<Prompt_service::Progress_box> Scripted_prompt_service::progress(
    QWidget*, const QString& title, const QString& text) {
  progress_boxes.push_back({title, text});
  const int cancel_at = cancel_progress_at;
  cancel_progress_at = 0;
  return std::make_unique<Scripted_progress_box>(progress_boxes, cancel_at);
}

QStringList Scripted_prompt_service::texts() const {
  QStringList out;
  for (const auto& r : records) out << r.text;
  return out;
}
