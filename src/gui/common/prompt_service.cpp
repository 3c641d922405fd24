#include "gui/common/prompt_service.h"

#include "gui/mainwindow/limits_dialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

const QString error_title = QStringLiteral("Ошибка");
const QString warning_title = QStringLiteral("Предупреждение");
const QString message_title = QStringLiteral("Сообщение");

std::optional<QString> run_file_dialog(QWidget* parent, const Prompt_service::File_dialog& d,
                                       bool save) {
  QFileDialog dlg(parent, d.title);
  dlg.setNameFilters(d.filters);
  if (d.filter_index >= 0 && d.filter_index < d.filters.size())
    dlg.selectNameFilter(d.filters.at(d.filter_index));
  dlg.setDefaultSuffix(d.default_suffix);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && !d.confirm_overwrite) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setSizeGripEnabled(true);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return dlg.selectedFiles().first();
}

}  // namespace

void Qt_prompt_service::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, error_title, text, QMessageBox::Ok);
}

void Qt_prompt_service::message(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, message_title, text, QMessageBox::Ok);
}

Prompt_service::Answer Qt_prompt_service::question(QWidget* parent, const QString& text,
                                                   bool with_cancel) {
  const auto buttons = with_cancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                   : QMessageBox::Yes | QMessageBox::No;
  const auto r = QMessageBox::warning(parent, warning_title, text, buttons,
                                      with_cancel ? QMessageBox::Cancel : QMessageBox::No);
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
