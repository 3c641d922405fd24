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

  App_settings& settings_;
  Prompt_service& prompts_;
  QCheckBox* cbNetCfg = nullptr;
  QCheckBox* cbGraphCfg = nullptr;
  QCheckBox* cbAdapter = nullptr;
  QCheckBox* cbLog = nullptr;
  QCheckBox* cbExport = nullptr;
  QCheckBox* cbResume = nullptr;
  QCheckBox* cbAutoRecord = nullptr;
  QLineEdit* edPollingTime = nullptr;
  QCheckBox* cbNotify = nullptr;
  QCheckBox* cbSound = nullptr;
  QLineEdit* edCommand = nullptr;
  QCheckBox* cbRemote = nullptr;
  QLineEdit* edRemoteBind = nullptr;
  QLineEdit* edRemotePort = nullptr;
  QLineEdit* edRemoteToken = nullptr;
  QPushButton* CopyTokenBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};
