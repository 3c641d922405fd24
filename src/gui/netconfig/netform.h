#pragma once
// "Конфигурация сети термометров": the network configuration as a table of addresses and
// descriptions, checked on OK, saved to and opened from .ncf files. The main window assigns its
// configuration before each showing and reads the accepted one after OK.
//
// The grid's data rows are the table rows 0..Net_nodes-1 with the columns 0 (address) and 1
// (description); the row numbers and the column headers are its header sections.

#include <QDialog>
#include <QString>

#include "core/netconfig/net_config.h"

class QAbstractButton;
class QPushButton;
class Net_grid;
class Prompt_service;

class TNetFrm : public QDialog {
 public:
  TNetFrm(QWidget* parent, Prompt_service& prompts);

  // [App] Net_nodes: the number of data rows, taken at the first showing.
  void set_net_nodes(int n);
  // The configuration to edit; before each showing.
  void set_config(const Net_config& c);
  // The accepted configuration; after exec() returned Accepted.
  const Net_config& config() const { return accepted_; }

  // Handlers (also reached through the buttons and shortcuts).
  void OkBtnClick();
  void OpenActionExecute();
  void SaveActionExecute();
  void CopyActionExecute();
  void PasteActionExecute();
  void DeleteActionExecute();

  // The text of a data cell (column 0 address, 1 description).
  QString cell(int row, int column) const;
  void set_cell(int row, int column, const QString& text);
  const QString& copy_buffer() const { return copy_buffer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The constructor's parts: the grid of addresses and descriptions; the copy, paste, open and
  // save shortcuts.
  void build_grid();
  void add_shortcuts();
  void FormActivate();
  void fill_grid();

  Prompt_service& prompts_;
  int net_nodes_ = 10;
  bool first_activation_ = true;
  QString copy_buffer_;
  Net_config accepted_;
  Net_config working_;

  Net_grid* grid_ = nullptr;
  QAbstractButton* corner_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QPushButton* open_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
};
