#include "gui/common/prompt_service.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "gui/common/dialog_font.h"
#include "gui/mainwindow/limits_dialog.h"
#include "gui/mainwindow/rs.h"

namespace {

std::optional<QString> run_file_dialog(QWidget* parent, const Prompt_service::File_dialog& d,
                                       bool save) {
  QFileDialog dlg(parent, d.title);
  dlg.setNameFilters(d.filters);
  if (d.filter_index >= 0 && d.filter_index < d.filters.size())
    dlg.selectNameFilter(d.filters.at(d.filter_index));
  const auto suffix_for = [&d](const QString& filter) {
    const qsizetype i = d.filters.indexOf(filter);
    if (i >= 0 && i < d.filter_suffixes.size() && !d.filter_suffixes.at(i).isEmpty())
      return d.filter_suffixes.at(i);
    return d.default_suffix;
  };
  dlg.setDefaultSuffix(suffix_for(dlg.selectedNameFilter()));
  QObject::connect(
      &dlg, &QFileDialog::filterSelected, &dlg,
      [&dlg, suffix_for](const QString& filter) { dlg.setDefaultSuffix(suffix_for(filter)); });
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && !d.confirm_overwrite) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setSizeGripEnabled(true);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return dlg.selectedFiles().first();
}

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton default_button) {
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
  set_close_only_border(box.get());
  box->setDefaultButton(default_button);
  return box;
}

void Qt_prompt_service::error(QWidget* parent, const QString& text) {
  make_message_box(parent, QMessageBox::Critical, Rs::Error, text, QMessageBox::Ok,
                   QMessageBox::Ok)
      ->exec();
}

void Qt_prompt_service::message(QWidget* parent, const QString& text) {
  make_message_box(parent, QMessageBox::Information, Rs::Message, text, QMessageBox::Ok,
                   QMessageBox::Ok)
      ->exec();
}

Prompt_service::Answer Qt_prompt_service::question(QWidget* parent, const QString& text,
                                                   bool with_cancel) {
  const auto buttons = with_cancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                   : QMessageBox::Yes | QMessageBox::No;
  const int r = make_message_box(parent, QMessageBox::Warning, Rs::Warning, text, buttons,
                                 with_cancel ? QMessageBox::Cancel : QMessageBox::No)
                    ->exec();
  if (r == QMessageBox::Yes) return Answer::yes;
  if (r == QMessageBox::No) return Answer::no;
  return Answer::cancel;
}

std::optional<QString> Qt_prompt_service::open_file(QWidget* parent, const File_dialog& d) {
  return run_file_dialog(parent, d, false);
}

std::optional<QString> Qt_prompt_service::save_file(QWidget* parent, const File_dialog& d) {
  return run_file_dialog(parent, d, true);
}

std::optional<QColor> Qt_prompt_service::color(QWidget* parent) {
  const QColor c = QColorDialog::getColor(Qt::white, parent);
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool Qt_prompt_service::print_setup(QWidget* parent, QPrinter& printer) {
  QPrintDialog dlg(&printer, parent);
  return dlg.exec() == QDialog::Accepted;
}

std::optional<Limit_pair> Qt_prompt_service::limits(QWidget* parent, const QString& caption,
                                                    const Limit_pair& current) {
  Limits_dialog dlg(parent, *this, caption, current);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.result();
}
