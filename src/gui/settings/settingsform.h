#pragma once
// "Настройки программы": the start-up options, automatic connection, the log, the export format,
// the polling period, what a recording does on its own (resume after a lost adapter, start at
// start-up), the remote view ([Remote]: on or off, address, port, and its token, made when
// the view is first switched on and copied with "Копировать") and the alarms' actions
// ([Alarms]: notification, sound, command). OK stores the controls into the main window's
// App_settings; Cancel, Esc and the close box leave it as it was. A polling period outside its
// range is refused with an error box that names the range; the dialog then stays open.

#include <QDialog>

#include "core/settings/app_settings.h"

class Prompt_service;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class TSettingsFrm : public QDialog {
 public:
  TSettingsFrm(QWidget* parent, App_settings& settings, Prompt_service& prompts);

  void OkBtnClick();
  void cbRemoteClick();
  void CopyTokenBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormActivate();
  // The constructor's parts: the start-up options with the polling period, the alarms, the
  // remote view, and "ОК" / "Отмена".
  QGroupBox* build_start_group();
  QGroupBox* build_alarms_group();
  QGroupBox* build_remote_group();
  QHBoxLayout* build_buttons();

  App_settings& settings_;
  Prompt_service& prompts_;
  QCheckBox* net_cfg_box_ = nullptr;
  QCheckBox* graph_cfg_box_ = nullptr;
  QCheckBox* adapter_box_ = nullptr;
  QCheckBox* log_box_ = nullptr;
  QCheckBox* export_box_ = nullptr;
  QCheckBox* resume_box_ = nullptr;
  QCheckBox* auto_record_box_ = nullptr;
  QLineEdit* polling_time_edit_ = nullptr;
  QCheckBox* notify_box_ = nullptr;
  QCheckBox* sound_box_ = nullptr;
  QLineEdit* command_edit_ = nullptr;
  QCheckBox* remote_box_ = nullptr;
  QLineEdit* remote_bind_edit_ = nullptr;
  QLineEdit* remote_port_edit_ = nullptr;
  QLineEdit* remote_token_edit_ = nullptr;
  QPushButton* copy_token_button_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};
