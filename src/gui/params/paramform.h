#pragma once
// "Настройка параметров термометров": reads and writes one thermometer's coefficients, address
// and password and reads its signature, through paced request sequences on the main window's
// adapter link. While shown, the dialog holds the link's reply handler; it gives it back at close,
// and a sequence still running then is stopped, so that no request of it goes out unseen.

#include <QDialog>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/adapter/net_adapter.h"
#include "core/adapter/timer.h"
#include "core/data/wall_clock.h"
#include "core/params/calibration_record.h"
#include "core/params/param_sequence.h"
#include "core/settings/app_settings.h"
#include "core/stats/range_stats.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class Fit_panel;
class QTabWidget;
class QToolButton;
class QWidget;
class Log;
class Prompt_service;
class RStats;

class TParamFrm : public QDialog {
 public:
  TParamFrm(QWidget* parent, Prompt_service& prompts, Net_adapter& link, RStats& stats,
            Timer_service& timers, const Start_settings& settings);
  ~TParamFrm() override;

  // The file every write is recorded in (calibration.csv; empty: none) and the log that gets a
  // coefficient mismatch and a record that could not be written (null: none); the log outlives
  // the dialog. Coefficients are checked after a write either way.
  void set_write_record(Log* log, std::filesystem::path csv, Wall_clock clock = system_wall_time);
  // The chart whose selected range the fit panel takes its points from (null: none, and
  // "Взять из участка" is disabled); it outlives the dialog or is set to null first.
  void set_range_means(const Range_means* chart);
  // "…" beside Rx1 or Rx2: the mean R of this thermometer's R graph over the chart's selected
  // range goes into the field.
  void TakeRxBtnClick(QLineEdit& rx);

  // The reference resistance texts, for [Calc] Ro1 and Ro2 at shut-down.
  QString ro1_text() const;
  QString ro2_text() const;

  // Handlers of the controls (also reached through the widgets).
  void ReadBtnClick();
  void WriteBtnClick();
  void CalcBtnClick();
  void SetDefCoeffActionExecute();
  void send_next_cmd();
  bool sequence_running() const { return sequence_.running(); }
  unsigned timer_interval() const { return timer_.interval(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void build_ui();
  QGroupBox* build_device_group();
  void build_tabs();
  QWidget* build_calculator();
  QHBoxLayout* build_buttons();
  void build_status();
  void build_layout(QGroupBox* device, QWidget* calculator, QHBoxLayout* buttons);
  void FormActivate();
  void FormClose();
  void TabsChanging();
  void TabsChange();
  void on_link_reply(Ksv::Exchange_status code, const std::string& text);
  void start_sequence(std::deque<std::string> requests);
  // The message: the link's failure or the reply's fault (Ksv::outcome_message).
  void fail_sequence(const std::u16string& message);
  void finish_sequence(const QString& text);
  void update_buttons();
  std::array<std::u16string, 4> field_texts() const;
  // Ends the write being recorded with this outcome and appends its line.
  void record_outcome(const std::string& outcome);

  Prompt_service& prompts_;
  Net_adapter& link_;
  RStats& stats_;
  // [Net] broadcast and pass (the address and password offered), [Timing] (the pacing),
  // [App] Service (the calibration panel), [Calc] Ro1 and Ro2; the owner's, which outlive it.
  const Start_settings& settings_;
  Timer timer_;
  Ksv::Param_sequence sequence_;

  bool first_showing_ = true;
  int current_tab_ = 0;
  std::array<std::array<QString, 4>, Ksv::param_tab_count> stored_;
  // The link's replies while the dialog is open; traffic stays with the link's owner.
  Net_adapter::Claim link_claim_;

  Log* log_ = nullptr;
  std::filesystem::path record_file_;
  Wall_clock wall_clock_ = system_wall_time;
  // The write under way: what was sent, and what the final read gave.
  std::optional<Ksv::Write_record> write_;
  int write_tab_ = 0;

  QLineEdit* address_edit_ = nullptr;
  QLineEdit* password_edit_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* fields_ = nullptr;
  std::array<QLabel*, 4> field_labels_{};
  std::array<QLineEdit*, 4> field_edits_{};
  QPushButton* read_button_ = nullptr;
  QPushButton* write_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QFrame* status_ = nullptr;
  QLabel* status_text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* service_panel_ = nullptr;
  QLineEdit* ro1_edit_ = nullptr;
  QLineEdit* ro2_edit_ = nullptr;
  QLineEdit* rx1_edit_ = nullptr;
  QLineEdit* rx2_edit_ = nullptr;
  std::vector<QToolButton*> take_rx_;
  const Range_means* range_means_ = nullptr;
  QToolButton* calc_button_ = nullptr;
  Fit_panel* fit_panel_ = nullptr;
};
