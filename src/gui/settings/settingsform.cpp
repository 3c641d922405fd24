/*
 * Edits the caller's settings through a dialog that works on its own controls until OK. The
 * constructor only builds the groups; FormActivate copies the settings into the controls each time
 * the dialog is opened. OkBtnClick checks the entered texts first and assigns to the settings only
 * after every check has passed, so a refusal changes nothing. A new remote token lives in its
 * field alone until OK stores it along with the rest.
 */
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

// The settings are held by reference and written in place, so they must outlive the dialog. No
// control gets a value here: that waits for showEvent, which lets the same dialog object be shown
// again with fresh contents.
TSettingsFrm::TSettingsFrm(QWidget* parent, App_settings& settings, Prompt_service& prompts)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
  setWindowTitle(Rs::Program_settings);
  set_close_only_border(this);
  setFont(dialog_font(13));

  // In this order: the focus goes from control to control as they were made.
  QGroupBox* group = build_start_group();
  QGroupBox* alarms = build_alarms_group();
  QGroupBox* remote = build_remote_group();
  QHBoxLayout* buttons = build_buttons();

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->setSpacing(6);
  // With the stretch factor of 1, the start-up group takes the height the other groups leave over
  // in the fixed-size dialog.
  main->addWidget(group, 1);
  main->addWidget(remote);
  main->addWidget(alarms);
  main->addLayout(buttons);
  // Taller than the five check boxes needed, for the two recording options, the remote view and
  // the alarms; wide enough for the token.
  fix_dialog_size(this, QSize(420, 510));
  Screen_fit::install(*this);
}

QGroupBox* TSettingsFrm::build_start_group() {
  auto* group = new QGroupBox(this);
  const auto check = [group](const char* name, const QString& text) {
    auto* c = new QCheckBox(text, group);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  // The order of these calls is also the focus order. An option added here needs its place in the
  // layout list below, in FormActivate and in OkBtnClick as well, or it would be invisible, show a
  // stale state or not be stored.
  net_cfg_box_ = check("cbNetCfg", Rs::Load_last_net_config);
  graph_cfg_box_ = check("cbGraphCfg", Rs::Load_last_graph_config);
  adapter_box_ = check("cbAdapter", Rs::Auto_connect);
  log_box_ = check("cbLog", Rs::Keep_log);
  export_box_ = check("cbExport", Rs::Export_to_txt);
  resume_box_ = check("cbResume", Rs::Resume_after_reconnect);
  auto_record_box_ = check("cbAutoRecord", Rs::Record_at_start);
  polling_time_edit_ = new QLineEdit(group);
  polling_time_edit_->setObjectName(QStringLiteral("edPollingTime"));
  polling_time_edit_->setFixedWidth(80);
  polling_time_edit_->setAlignment(Qt::AlignRight);
  // The minus sign passes too, so that "-5" gets the range message instead of becoming 5.
  polling_time_edit_->installEventFilter(new Char_filter(this, [](QChar c) {
    // The carriage return is the text Qt gives the Return key. The filter judges single characters
    // only; whether the whole text is a usable number is decided in OkBtnClick.
    return c == QLatin1Char('\r') || c == QLatin1Char('-') ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  }));

  auto* gl = new QVBoxLayout(group);
  gl->setSpacing(2);
  gl->setContentsMargins(10, 6, 10, 6);
  for (QCheckBox* c : {net_cfg_box_, graph_cfg_box_, adapter_box_, log_box_, export_box_,
                       resume_box_, auto_record_box_})
    gl->addWidget(c);
  auto* polling = new QHBoxLayout;
  polling->addWidget(polling_time_edit_);
  polling->addWidget(new QLabel(Rs::Polling_period, group));
  polling->addStretch(1);
  gl->addSpacing(4);
  gl->addLayout(polling);
  return group;
}

QGroupBox* TSettingsFrm::build_alarms_group() {
  auto* alarms = new QGroupBox(Rs::Alarms_group, this);
  notify_box_ = new QCheckBox(Rs::Alarm_notify, alarms);
  notify_box_->setObjectName(QStringLiteral("cbNotify"));
  sound_box_ = new QCheckBox(Rs::Alarm_sound, alarms);
  sound_box_->setObjectName(QStringLiteral("cbSound"));
  command_edit_ = new QLineEdit(alarms);
  command_edit_->setObjectName(QStringLiteral("edCommand"));
  command_edit_->setToolTip(Rs::Alarm_command_hint);
  command_edit_->setPlaceholderText(QStringLiteral("/usr/local/bin/ksv-alarm-mail"));
  auto* al = new QVBoxLayout(alarms);
  al->setSpacing(2);
  al->setContentsMargins(10, 6, 10, 6);
  al->addWidget(notify_box_);
  al->addWidget(sound_box_);
  auto* command = new QHBoxLayout;
  command->addWidget(new QLabel(Rs::Alarm_command, alarms));
  command->addWidget(command_edit_, 1);
  al->addLayout(command);
  return alarms;
}

QGroupBox* TSettingsFrm::build_remote_group() {
  auto* remote = new QGroupBox(Rs::Remote_group, this);
  remote_box_ = new QCheckBox(Rs::Remote_enabled, remote);
  remote_box_->setObjectName(QStringLiteral("cbRemote"));
  // Connected to clicked and not to toggled: setChecked in FormActivate emits no clicked, so
  // loading the settings never creates a token. Only the user's own click does.
  connect(remote_box_, &QCheckBox::clicked, this, &TSettingsFrm::cbRemoteClick);
  const auto edit = [remote](const char* name) {
    auto* e = new QLineEdit(remote);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  remote_bind_edit_ = edit("edRemoteBind");
  remote_port_edit_ = edit("edRemotePort");
  remote_port_edit_->setFixedWidth(80);
  remote_port_edit_->setAlignment(Qt::AlignRight);
  // No minus sign on this list, unlike the polling period. The upper bound of the port is left to
  // OkBtnClick, since a character filter cannot see the value.
  remote_port_edit_->installEventFilter(new Char_filter(this, [](QChar c) {
    return c == QLatin1Char('\r') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  }));
  remote_token_edit_ = edit("edRemoteToken");
  // The user can select the token but not type over it, so the field changes only through
  // FormActivate and cbRemoteClick.
  remote_token_edit_->setReadOnly(true);
  copy_token_button_ = new QPushButton(Rs::Remote_copy, remote);
  copy_token_button_->setObjectName(QStringLiteral("CopyTokenBtn"));
  connect(copy_token_button_, &QPushButton::clicked, this, &TSettingsFrm::CopyTokenBtnClick);
  auto* rl = new QGridLayout(remote);
  rl->setContentsMargins(10, 6, 10, 6);
  rl->setVerticalSpacing(4);
  rl->addWidget(remote_box_, 0, 0, 1, 4);
  rl->addWidget(new QLabel(Rs::Remote_bind, remote), 1, 0);
  rl->addWidget(remote_bind_edit_, 1, 1);
  rl->addWidget(new QLabel(Rs::Remote_port, remote), 1, 2);
  rl->addWidget(remote_port_edit_, 1, 3);
  rl->addWidget(new QLabel(Rs::Remote_token, remote), 2, 0);
  // The token spans two of the four columns, which gives it the width under both the address and
  // the port label and leaves the last column to the copy button.
  rl->addWidget(remote_token_edit_, 2, 1, 1, 2);
  rl->addWidget(copy_token_button_, 2, 3);
  return remote;
}

QHBoxLayout* TSettingsFrm::build_buttons() {
  ok_button_ = new QPushButton(Rs::Ok, this);
  ok_button_->setObjectName(QStringLiteral("OkBtn"));
  // Enter in a line edit presses OK through this default button, so the checks in OkBtnClick run
  // on that way too.
  ok_button_->setDefault(true);
  cancel_button_ = new QPushButton(Rs::Cancel, this);
  cancel_button_->setObjectName(QStringLiteral("CancelBtn"));
  for (QPushButton* b : {ok_button_, cancel_button_}) b->setMinimumWidth(90);
  connect(ok_button_, &QPushButton::clicked, this, &TSettingsFrm::OkBtnClick);
  // reject closes the dialog without touching the settings. A token made during this showing is
  // dropped with the other edits, because the next showing reloads the field.
  connect(cancel_button_, &QPushButton::clicked, this, &TSettingsFrm::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel_button_);
  return buttons;
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Refilling the controls then would throw away what the user has typed so far.
void TSettingsFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormActivate();
}

// Overwrites every editable control, so nothing is left of an earlier showing that was cancelled.
// It must cover the same fields as OkBtnClick: one missed here would be stored from a stale
// control.
void TSettingsFrm::FormActivate() {
  net_cfg_box_->setChecked(settings_.net_cfg);
  graph_cfg_box_->setChecked(settings_.graph_cfg);
  adapter_box_->setChecked(settings_.adapter);
  log_box_->setChecked(settings_.log);
  export_box_->setChecked(settings_.export2txt);
  resume_box_->setChecked(settings_.resume);
  auto_record_box_->setChecked(settings_.auto_record);
  polling_time_edit_->setText(QString::number(settings_.polling_time));
  notify_box_->setChecked(settings_.alarm_notify);
  sound_box_->setChecked(settings_.alarm_sound);
  command_edit_->setText(QString::fromStdString(settings_.alarm_command));
  remote_box_->setChecked(settings_.remote.enabled);
  remote_bind_edit_->setText(QString::fromStdString(settings_.remote.bind));
  remote_port_edit_->setText(QString::number(settings_.remote.port));
  remote_token_edit_->setText(QString::fromStdString(settings_.remote.token));
}

// The box has already changed when clicked arrives, so isChecked gives the new state. Switching
// off leaves the token in place, and switching on again finds the field filled and keeps it.
void TSettingsFrm::cbRemoteClick() {
  // The first switch-on makes the token; it stays the same from then on.
  if (remote_box_->isChecked() && remote_token_edit_->text().isEmpty())
    remote_token_edit_->setText(QString::fromStdString(Ksv::new_remote_token()));
}

// Takes the text from the field and not from the settings, so a token made a moment ago can be
// copied before OK.
void TSettingsFrm::CopyTokenBtnClick() {
  QGuiApplication::clipboard()->setText(remote_token_edit_->text());
}

// Each failed check shows its message, puts the focus on the field and returns, so one fault is
// reported at a time: the command first, then the period, then the port. A new check belongs above
// the first assignment to the settings.
void TSettingsFrm::OkBtnClick() {
  // The command runs without a shell and without a search of PATH: a full path or nothing.
  if (!command_edit_->text().trimmed().isEmpty() &&
      !command_edit_->text().trimmed().startsWith(QLatin1Char('/'))) {
    prompts_.error(this, Rs::Alarm_command_not_absolute);
    command_edit_->setFocus();
    return;
  }
  // An empty or malformed period reads as 1 s. A number outside the range that the settings
  // file allows too (a day at most: more would wrap the period in milliseconds and stop the
  // polling without a word) is refused, naming the range, and the dialog stays open unchanged.
  std::uint32_t period = 1;
  if (str_to_uint(polling_time_edit_->text().toStdU16String(), period, 10) &&
      !Ksv::Ranges::polling_time.contains(period)) {
    prompts_.error(this, Rs::Polling_period_range.arg(Ksv::Ranges::polling_time.min)
                             .arg(Ksv::Ranges::polling_time.max));
    polling_time_edit_->setFocus();
    // The refused number is selected whole, so the next digits typed replace it.
    polling_time_edit_->selectAll();
    return;
  }
  std::uint32_t port = 0;
  // Stricter than the period: a port that does not parse, an empty one included, is refused and
  // gets no default. 65535 passes and 65536 does not. The check applies even while the remote view
  // is switched off.
  if (!str_to_uint(remote_port_edit_->text().toStdU16String(), port, 10) || port > 65535) {
    prompts_.error(this, Rs::Remote_port_range);
    remote_port_edit_->setFocus();
    remote_port_edit_->selectAll();
    return;
  }
  settings_.net_cfg = net_cfg_box_->isChecked();
  settings_.graph_cfg = graph_cfg_box_->isChecked();
  settings_.adapter = adapter_box_->isChecked();
  settings_.log = log_box_->isChecked();
  settings_.export2txt = export_box_->isChecked();
  settings_.resume = resume_box_->isChecked();
  settings_.auto_record = auto_record_box_->isChecked();
  settings_.polling_time = period;
  settings_.alarm_notify = notify_box_->isChecked();
  settings_.alarm_sound = sound_box_->isChecked();
  // Stored trimmed and as UTF-8, the encoding FormActivate reads back with fromStdString. An empty
  // text is stored too, which is how a command is removed.
  const QByteArray command = command_edit_->text().trimmed().toUtf8();
  settings_.alarm_command =
      std::string(command.constData(), static_cast<std::size_t>(command.size()));
  settings_.remote.enabled = remote_box_->isChecked();
  const QString bind = remote_bind_edit_->text().trimmed();
  // Here an empty text does not clear the setting: the former address stays and appears again at
  // the next showing.
  if (!bind.isEmpty()) settings_.remote.bind = bind.toStdString();
  // The cast cannot overflow, because the check above let through nothing over 65535.
  settings_.remote.port = static_cast<std::int32_t>(port);
  settings_.remote.token = remote_token_edit_->text().toStdString();
  // Comes last, so whoever acts on the accepted result finds the settings complete.
  accept();
}
