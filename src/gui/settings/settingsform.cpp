#include "gui/settings/settingsform.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/settings/remote_settings.h"
#include "core/settings/setting_ranges.h"
#include "core/text/numbers.h"
#include "gui/common/char_filter.h"
#include "gui/common/dialog_font.h"
#include "gui/common/prompt_service.h"
#include "gui/common/screen_fit.h"
#include "gui/common/texts.h"

TSettingsFrm::TSettingsFrm(QWidget* parent, App_settings& settings, Prompt_service& prompts)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
  setWindowTitle(Rs::Program_settings);
  set_close_only_border(this);
  setFont(dialog_font(13));

  auto* group = new QGroupBox(this);
  const auto check = [group](const char* name, const QString& text) {
    auto* c = new QCheckBox(text, group);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  cbNetCfg = check("cbNetCfg", Rs::Load_last_net_config);
  cbGraphCfg = check("cbGraphCfg", Rs::Load_last_graph_config);
  cbAdapter = check("cbAdapter", Rs::Auto_connect);
  cbLog = check("cbLog", Rs::Keep_log);
  cbExport = check("cbExport", Rs::Export_to_txt);
  cbResume = check("cbResume", Rs::Resume_after_reconnect);
  cbAutoRecord = check("cbAutoRecord", Rs::Record_at_start);
  edPollingTime = new QLineEdit(group);
  edPollingTime->setObjectName(QStringLiteral("edPollingTime"));
  edPollingTime->setFixedWidth(80);
  edPollingTime->setAlignment(Qt::AlignRight);
  // The minus sign passes too, so that "-5" gets the range message instead of becoming 5.
  edPollingTime->installEventFilter(new Char_filter(this, [](QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('-') ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  }));

  auto* gl = new QVBoxLayout(group);
  gl->setSpacing(2);
  gl->setContentsMargins(10, 6, 10, 6);
  for (QCheckBox* c : {cbNetCfg, cbGraphCfg, cbAdapter, cbLog, cbExport, cbResume, cbAutoRecord})
    gl->addWidget(c);
  auto* polling = new QHBoxLayout;
  polling->addWidget(edPollingTime);
  polling->addWidget(new QLabel(Rs::Polling_period, group));
  polling->addStretch(1);
  gl->addSpacing(4);
  gl->addLayout(polling);

  auto* alarms = new QGroupBox(Rs::Alarms_group, this);
  cbNotify = new QCheckBox(Rs::Alarm_notify, alarms);
  cbNotify->setObjectName(QStringLiteral("cbNotify"));
  cbSound = new QCheckBox(Rs::Alarm_sound, alarms);
  cbSound->setObjectName(QStringLiteral("cbSound"));
  edCommand = new QLineEdit(alarms);
  edCommand->setObjectName(QStringLiteral("edCommand"));
  edCommand->setToolTip(Rs::Alarm_command_hint);
  edCommand->setPlaceholderText(QStringLiteral("/usr/local/bin/ksv-alarm-mail"));
  auto* al = new QVBoxLayout(alarms);
  al->setSpacing(2);
  al->setContentsMargins(10, 6, 10, 6);
  al->addWidget(cbNotify);
  al->addWidget(cbSound);
  auto* command = new QHBoxLayout;
  command->addWidget(new QLabel(Rs::Alarm_command, alarms));
  command->addWidget(edCommand, 1);
  al->addLayout(command);
  auto* remote = new QGroupBox(Rs::Remote_group, this);
  cbRemote = new QCheckBox(Rs::Remote_enabled, remote);
  cbRemote->setObjectName(QStringLiteral("cbRemote"));
  connect(cbRemote, &QCheckBox::clicked, this, &TSettingsFrm::cbRemoteClick);
  const auto edit = [remote](const char* name) {
    auto* e = new QLineEdit(remote);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  edRemoteBind = edit("edRemoteBind");
  edRemotePort = edit("edRemotePort");
  edRemotePort->setFixedWidth(80);
  edRemotePort->setAlignment(Qt::AlignRight);
  edRemotePort->installEventFilter(new Char_filter(this, [](QChar c) {
    return c == QLatin1Char('\r') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  }));
  edRemoteToken = edit("edRemoteToken");
  edRemoteToken->setReadOnly(true);
  CopyTokenBtn = new QPushButton(Rs::Remote_copy, remote);
  CopyTokenBtn->setObjectName(QStringLiteral("CopyTokenBtn"));
  connect(CopyTokenBtn, &QPushButton::clicked, this, &TSettingsFrm::CopyTokenBtnClick);
  auto* rl = new QGridLayout(remote);
  rl->setContentsMargins(10, 6, 10, 6);
  rl->setVerticalSpacing(4);
  rl->addWidget(cbRemote, 0, 0, 1, 4);
  rl->addWidget(new QLabel(Rs::Remote_bind, remote), 1, 0);
  rl->addWidget(edRemoteBind, 1, 1);
  rl->addWidget(new QLabel(Rs::Remote_port, remote), 1, 2);
  rl->addWidget(edRemotePort, 1, 3);
  rl->addWidget(new QLabel(Rs::Remote_token, remote), 2, 0);
  rl->addWidget(edRemoteToken, 2, 1, 1, 2);
  rl->addWidget(CopyTokenBtn, 2, 3);

  OkBtn = new QPushButton(Rs::Ok, this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(Rs::Cancel, this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  for (QPushButton* b : {OkBtn, CancelBtn}) b->setMinimumWidth(90);
  connect(OkBtn, &QPushButton::clicked, this, &TSettingsFrm::OkBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TSettingsFrm::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->setSpacing(6);
  main->addWidget(group, 1);
  main->addWidget(remote);
  main->addWidget(alarms);
  main->addLayout(buttons);
  // Taller than the five check boxes needed, for the two recording options, the remote view and
  // the alarms; wide enough for the token.
  fix_dialog_size(this, QSize(420, 510));
  Screen_fit::install(*this);
}

void TSettingsFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormActivate();
}

void TSettingsFrm::FormActivate() {
  cbNetCfg->setChecked(settings_.net_cfg);
  cbGraphCfg->setChecked(settings_.graph_cfg);
  cbAdapter->setChecked(settings_.adapter);
  cbLog->setChecked(settings_.log);
  cbExport->setChecked(settings_.export2txt);
  cbResume->setChecked(settings_.resume);
  cbAutoRecord->setChecked(settings_.auto_record);
  edPollingTime->setText(QString::number(settings_.polling_time));
  cbNotify->setChecked(settings_.alarm_notify);
  cbSound->setChecked(settings_.alarm_sound);
  edCommand->setText(QString::fromStdString(settings_.alarm_command));
  cbRemote->setChecked(settings_.remote.enabled);
  edRemoteBind->setText(QString::fromStdString(settings_.remote.bind));
  edRemotePort->setText(QString::number(settings_.remote.port));
  edRemoteToken->setText(QString::fromStdString(settings_.remote.token));
}

void TSettingsFrm::cbRemoteClick() {
  // The first switch-on makes the token; it stays the same from then on.
  if (cbRemote->isChecked() && edRemoteToken->text().isEmpty())
    edRemoteToken->setText(QString::fromStdString(Ksv::new_remote_token()));
}

void TSettingsFrm::CopyTokenBtnClick() {
  QGuiApplication::clipboard()->setText(edRemoteToken->text());
}

void TSettingsFrm::OkBtnClick() {
  // The command runs without a shell and without a search of PATH: a full path or nothing.
  if (!edCommand->text().trimmed().isEmpty() &&
      !edCommand->text().trimmed().startsWith(QLatin1Char('/'))) {
    prompts_.error(this, Rs::Alarm_command_hint);
    edCommand->setFocus();
    return;
  }
  // An empty or malformed period reads as 1 s. A number outside the range that the settings
  // file allows too (a day at most: more would wrap the period in milliseconds and stop the
  // polling without a word) is refused, naming the range, and the dialog stays open unchanged.
  std::uint32_t period = 1;
  if (str_to_uint(edPollingTime->text().toStdU16String(), period, 10) &&
      !Ksv::Ranges::polling_time.contains(period)) {
    prompts_.error(this, Rs::Polling_period_range.arg(Ksv::Ranges::polling_time.min)
                             .arg(Ksv::Ranges::polling_time.max));
    edPollingTime->setFocus();
    edPollingTime->selectAll();
    return;
  }
  std::uint32_t port = 0;
  if (!str_to_uint(edRemotePort->text().toStdU16String(), port, 10) || port > 65535) {
    prompts_.error(this, Rs::Remote_port_range);
    edRemotePort->setFocus();
    edRemotePort->selectAll();
    return;
  }
  settings_.net_cfg = cbNetCfg->isChecked();
  settings_.graph_cfg = cbGraphCfg->isChecked();
  settings_.adapter = cbAdapter->isChecked();
  settings_.log = cbLog->isChecked();
  settings_.export2txt = cbExport->isChecked();
  settings_.resume = cbResume->isChecked();
  settings_.auto_record = cbAutoRecord->isChecked();
  settings_.polling_time = period;
  settings_.alarm_notify = cbNotify->isChecked();
  settings_.alarm_sound = cbSound->isChecked();
  const QByteArray command = edCommand->text().trimmed().toUtf8();
  settings_.alarm_command =
      std::string(command.constData(), static_cast<std::size_t>(command.size()));
  settings_.remote.enabled = cbRemote->isChecked();
  const QString bind = edRemoteBind->text().trimmed();
  if (!bind.isEmpty()) settings_.remote.bind = bind.toStdString();
  settings_.remote.port = static_cast<std::int32_t>(port);
  settings_.remote.token = edRemoteToken->text().toStdString();
  accept();
}
