#include "gui/mainwindow/mainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "core/log/helper.h"
#include "core/text/text.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/graphs_page.h"
#include "gui/log/log_page.h"
#include "gui/mainwindow/adapters_menu.h"
#include "gui/mainwindow/help_window.h"
#include "gui/mainwindow/main_dialogs.h"
#include "gui/mainwindow/recording_journal.h"
#include "gui/mainwindow/toolbar_icons.h"
#include "gui/state/state_page.h"

TMainFrm::TMainFrm(const Deps& deps)
    : dir_(deps.dir),
      prompts_(deps.prompts),
      timers_(deps.timers),
      controller_(deps.controller),
      log_(nullptr, deps.dir),
      link_(nullptr, Net_adapter::Timing{250, 300}, deps.timers),
      polling_(log_, link_, net_config_, stats_, app_settings_, deps.timers) {
  create_controls();
  state_page_ = new State_page(PageControl, net_config_, polling_.exchange(), timers_);
  PageControl->addTab(state_page_, Rs::State_tab);
  log_.set_view(&log_page_->log_view());
  log_.set_file_state_handler([this](bool writing, const std::u16string& reason) {
    stLog->setText(writing ? QString() : Rs::Log_not_written + QString::fromStdU16String(reason));
    stLog->setVisible(!writing);
  });
  adapters_ = std::make_unique<Adapters_menu>(
      controller_, link_, log_, app_settings_, *DevPopup,
      Adapters_menu::Hooks{[this] { show_connected(); }, [this] { show_disconnected(); },
                           [this](const std::u16string& name, const std::u16string& product) {
                             return accept_adapter(name, product);
                           }});
  polling_.set_values_handler(
      [this](std::uint32_t a, const std::vector<float>& v) { dispatch_values(a, v); });
  polling_.set_silence_handler(
      [this](std::uint32_t a, bool silent) { silence_changed(a, silent); });

  link_.on_reply = [this](Ksv::Exchange_status code, const std::string& text) {
    polling_.dispatch_reply(code, text);
  };
  link_.on_traffic = [this](Ksv::Traffic_direction direction, const std::string& text) {
    polling_.log_traffic(direction, text);
  };
  journal_ = std::make_unique<Recording_journal>(
      dir_, log_, timers_, [this] { return graphs_->wall_time().utc_ms; },
      [this](const QString& text) {
        stJournal->setText(text);
        stJournal->setVisible(!text.isEmpty());
      });
  connect_journal();

  FormCreate();
}

void TMainFrm::connect_journal() {
  Graphs_page* page = graphs_.get();
  // Looked up on every call: the journal's store object is replaced when the journal opens.
  const auto sj = [this]() -> Store_journal& { return journal_->store_journal(); };
  connect(page, &Graphs_page::graphs_edited, this,
          [this, sj] { sj().graphs_changed(graphs_->store()); });
  connect(page, &Graphs_page::values_cleared, this, [this, sj] {
    resume_pending_ = false;
    set_record_pause(false);
    sj().cleared(graphs_->store());
  });
  connect(page, &Graphs_page::file_opened, this, [this, sj] {
    resume_pending_ = false;
    set_record_pause(false);
    sj().opened(graphs_->store());
  });
  connect(page, &Graphs_page::values_saved, this, [sj] { sj().saved(); });
  connect(page, &Graphs_page::record_command, this, [this] {
    resume_pending_ = false;
    set_record_pause(false);
  });
  connect(page, &Graphs_page::recording_changed, this, [this, sj](bool on) {
    if (on)
      sj().record_started(graphs_->store());
    else
      sj().record_stopped();
  });
}

void TMainFrm::start_adapters() {
  // The controller only schedules its first scan: arrivals come from the event loop, after
  // every setting has been read and the dialogs exist.
  controller_.start();
}

TMainFrm::~TMainFrm() {
  // Gone without a close (an error escaped): what was not saved stays restorable.
  if (!closed_) journal_->finish(graphs_->unsaved());
  link_.on_reply = nullptr;
  link_.on_traffic = nullptr;
  polling_.set_running(false);
}

void TMainFrm::create_controls() {
  setWindowTitle(Rs::Main_title);
  setWindowIcon(make_window_icon());
  resize(970, 629);

  PageControl = new QTabWidget(this);
  PageControl->setDocumentMode(true);
  graphs_ = std::make_unique<Graphs_page>(PageControl, prompts_, log_, timers_, net_config_,
                                          app_settings_);
  log_page_ = new Log_page(PageControl);
  PageControl->addTab(graphs_.get(), Rs::Graphs_tab);
  PageControl->addTab(log_page_, Rs::Log_tab);
  setCentralWidget(PageControl);

  create_toolbar();

  stAdapter = new QLabel(this);
  stNet = new QLabel(this);
  stReadout = new QLabel(this);
  stAdapter->setFixedWidth(350);
  stNet->setFixedWidth(350);
  stReadout->setMinimumWidth(50);
  statusBar()->addWidget(stAdapter);
  statusBar()->addWidget(stNet);
  // The read-out panel takes the rest, so that a long read-out stays readable.
  statusBar()->addWidget(stReadout, 1);
  // Panels on the right, hidden until they have something to tell.
  const auto hidden_panel = [this](const QString& name) {
    auto* panel = new QLabel(this);
    panel->setObjectName(name);
    panel->hide();
    statusBar()->addPermanentWidget(panel);
    return panel;
  };
  // While log.txt takes no entries.
  stLog = hidden_panel(QStringLiteral("stLog"));
  // While the journal is not written, and while a recording waits for its adapter.
  stJournal = hidden_panel(QStringLiteral("stJournal"));
  stRecord = hidden_panel(QStringLiteral("stRecord"));
  // While an alert is on, so that the read-out keeps its room otherwise.
  stAlert = hidden_panel(QStringLiteral("stAlert"));
  stAlert->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));

  connect(graphs_.get(), &Graphs_page::recording_changed, this, &TMainFrm::recording_changed);
  connect(graphs_.get(), &Graphs_page::readout_changed, stReadout, &QLabel::setText);
  connect(graphs_.get(), &Graphs_page::alarm_changed, this, [this](Series_id id, const QString& t) {
    set_alert(QString::fromStdString("alarm " + Ksv::limits_key(id)), t);
  });
  connect(graphs_.get(), &Graphs_page::values_cleared, this, &TMainFrm::restart_counters);
  connect(log_page_, &Log_page::command_entered, this, &TMainFrm::edComandSend);
}

void TMainFrm::create_toolbar() {
  ToolBar = addToolBar(Rs::Toolbar_title);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar->setIconSize(QSize(24, 24));
  ToolBar->toggleViewAction()->setVisible(false);
  // Tight spacing, so that all buttons fit the default width of 800 pixels.
  ToolBar->layout()->setSpacing(0);
  ToolBar->layout()->setContentsMargins(2, 0, 2, 0);
  setContextMenuPolicy(Qt::NoContextMenu);

  const auto add = [this](const char* name, const QString& caption, const QString& hint,
                          Toolbar_icon icon, const QKeySequence& key, auto handler) {
    auto* a = new QAction(make_toolbar_icon(icon), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // The tooltip names the shortcut, as desktop programs do; the status tip is the hint alone.
    a->setToolTip(key.isEmpty() ? hint
                                : hint + QStringLiteral(" (") +
                                      key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    a->setStatusTip(hint);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, handler);
    ToolBar->addAction(a);
    return a;
  };
  add("OpenAction", Rs::Open, Rs::Open_hint, Toolbar_icon::open, QKeySequence(Qt::CTRL | Qt::Key_O),
      [this] { graphs_->open_graphs(); });
  add("SaveAction", Rs::Save, Rs::Save_hint, Toolbar_icon::save, QKeySequence(Qt::CTRL | Qt::Key_S),
      [this] { graphs_->save_graphs(); });
  add("PrintAction", Rs::Print, Rs::Print_hint, Toolbar_icon::print,
      QKeySequence(Qt::CTRL | Qt::Key_P), [this] { graphs_->print_chart(); });
  add("CopyAction", Rs::Copy, Rs::Copy_hint, Toolbar_icon::copy, QKeySequence(Qt::CTRL | Qt::Key_C),
      [this] { CopyActionExecute(); });
  QAction* exp = add("ExportAction", Rs::Export, Rs::Export_hint, Toolbar_icon::export_values,
                     QKeySequence(Qt::CTRL | Qt::Key_E), [this] { graphs_->export_values(); });
  exp->setIconText(Rs::Export_short);
  ToolBar->addSeparator();
  add("SettingsBtn", Rs::Settings, Rs::Program_settings, Toolbar_icon::settings, QKeySequence(),
      [this] { SettingsBtnClick(); });
  ToolBar->addSeparator();

  DevPopup = new QMenu(this);
  DevPopup->setObjectName(QStringLiteral("DevPopup"));
  auto* adapters = new QAction(make_toolbar_icon(Toolbar_icon::adapters), Rs::Adapters, this);
  adapters->setObjectName(QStringLiteral("AdaptersBtn"));
  adapters->setToolTip(Rs::Adapters_hint);
  adapters->setStatusTip(adapters->toolTip());
  adapters->setMenu(DevPopup);
  ToolBar->addAction(adapters);
  if (auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(adapters))) {
    b->setPopupMode(QToolButton::InstantPopup);
    // The style draws the menu arrow in the bottom right corner without adding room for it;
    // widen the button so the centred caption ends clear of the arrow.
    const int arrow = b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b);
    b->setMinimumWidth(b->sizeHint().width() + arrow / 2 + 2);
  }

  add("NetBtn", Rs::Net, Rs::Net_hint, Toolbar_icon::network, QKeySequence(),
      [this] { NetBtnClick(); });
  add("ParamBtn", Rs::Params, Rs::Params_hint, Toolbar_icon::parameters, QKeySequence(),
      [this] { ParamBtnClick(); });
  ToolBar->addSeparator();
  add("StatBtn", Rs::Stats, Rs::Reset_stats, Toolbar_icon::statistics, QKeySequence(),
      [this] { StatBtnClick(); });

  auto* find = new QAction(this);
  find->setObjectName(QStringLiteral("FindAction"));
  find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(find, &QAction::triggered, this, [this] { log_page_->FindActionExecute(); });
  addAction(find);
  auto* next = new QAction(this);
  next->setObjectName(QStringLiteral("FindNexAction"));
  next->setShortcut(QKeySequence(Qt::Key_F3));
  connect(next, &QAction::triggered, this, [this] { log_page_->FindNexActionExecute(); });
  addAction(next);
  // Ctrl+Q closes as the close box does (with its question about unsaved points).
  auto* quit = new QAction(this);
  quit->setObjectName(QStringLiteral("QuitAction"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, [this] { close(); });
  addAction(quit);
  auto* help = new QAction(this);
  help->setObjectName(QStringLiteral("HelpAction"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QAction::triggered, this, [this] {
    if (help_ == nullptr) help_ = make_help_window(this);
    help_->show();
    help_->raise();
  });
  addAction(help);
}

QLabel& TMainFrm::status_panel(int index) {
  switch (index) {
    case 0:
      return *stAdapter;
    case 1:
      return *stNet;
    case 2:
      return *stReadout;
    case 3:
      return *stLog;
    case 4:
      return *stJournal;
    case 5:
      return *stRecord;
    default:
      return *stAlert;
  }
}

QAction& TMainFrm::action(const char* name) {
  QAction* a = findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  Q_ASSERT(a != nullptr);
  return *a;
}

void TMainFrm::recording_changed(bool on) {
  // The counters and the alarms tell about this recording.
  if (on && !resuming_) {
    restart_counters();
    graphs_->reset_alarms();
  }
  polling_.set_running(on);
  // Disabling the actions refuses their shortcuts too: a file opened during a recording would
  // replace the graphs being recorded.
  for (const char* name : {"NetBtn", "OpenAction", "SaveAction", "ExportAction"})
    action(name).setEnabled(!on);
}

void TMainFrm::CopyActionExecute() {
  // Ctrl+C in the log view copies its selected text, as in every text view; everywhere else
  // it copies the chart.
  Log_text_view& view = log_page_->log_view();
  if (view.hasFocus() && view.textCursor().hasSelection()) {
    view.copy();
    return;
  }
  graphs_->copy_chart();
}

void TMainFrm::dispatch_values(std::uint32_t address, const std::vector<float>& values) {
  const double t = graphs_->record_time();
  const Wall_time when = graphs_->wall_time();
  graphs_->store().add_values(address, values, t, when);
  journal_->store_journal().values_added(graphs_->store(), address, values, t, when.utc_ms);
  graphs_->show_values(address, values);
  graphs_->check_limits(address, values);
  graphs_->follow_latest();
}

void TMainFrm::silence_changed(std::uint32_t address, bool silent) {
  const QString hex = QString::fromStdU16String(Ksv::hex8(address));
  QString text;
  if (silent) {
    text = Rs::No_reply_prefix + hex;
    for (const Net_config::Node& n : net_config_.nodes())
      if (n.address == address && !n.description.empty())
        text += QLatin1Char(' ') + QString::fromStdU16String(n.description);
  }
  set_alert(QStringLiteral("silent ") + hex, text);
}

void TMainFrm::set_alert(const QString& key, const QString& text) {
  std::erase_if(alerts_, [&key](const auto& a) { return a.first == key; });
  if (!text.isEmpty()) alerts_.emplace_back(key, text);
  show_alert();
}

void TMainFrm::show_alert() {
  stAlert->setText(alerts_.empty() ? QString() : alerts_.back().second);
  stAlert->setVisible(!alerts_.empty());
}

void TMainFrm::clear_silence_alerts() {
  std::erase_if(alerts_,
                [](const auto& a) { return a.first.startsWith(QStringLiteral("silent ")); });
  show_alert();
}

void TMainFrm::restart_counters() {
  polling_.exchange().clear();
  clear_silence_alerts();
}

void TMainFrm::edComandSend(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  polling_.send_request(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TMainFrm::apply_net_config(const Net_config& config) {
  log_.write(u"net configuration changed");
  net_config_ = config;
  // A thermometer that left the configuration is no longer watched.
  std::erase_if(alerts_, [this](const auto& a) {
    if (!a.first.startsWith(QStringLiteral("silent "))) return false;
    std::uint32_t address = 0;
    str_to_uint(a.first.mid(7).toStdU16String(), address, 16);
    for (const Net_config::Node& n : net_config_.nodes())
      if (n.address == address) return false;
    return true;
  });
  if (stAlert != nullptr) show_alert();
  polling_.update_poll_period();
  stNet->setText(net_config_.size() > 0 ? Rs::Net_configured : Rs::Net_not_configured);
}

void TMainFrm::show_connected() {
  const QString name = QString::fromStdU16String(adapters_->connected_name());
  log_.write(u"connected to the adapter: " + name.toStdU16String());
  stAdapter->setText(Rs::Adapter_prefix + name);
  graphs_->set_record_enabled(true);
  action("ParamBtn").setEnabled(true);
  // The recording a lost adapter cut off goes on when that adapter is back; [App] AutoRecord
  // starts one on the first connection after start-up.
  // Nothing starts in a window already closed (an arrival after the session's end).
  const bool resume = !closed_ && resume_pending_ && app_settings_.resume &&
                      adapters_->connected_name() == resume_adapter_;
  const bool autostart = !closed_ && auto_record_armed_;
  auto_record_armed_ = false;
  if (resume) {
    resume_pending_ = false;
    set_record_pause(false);
  }
  // A resumed recording is the same recording: its counters and alarms go on.
  resuming_ = resume;
  if (resume || autostart) graphs_->start_recording();
  resuming_ = false;
}

void TMainFrm::set_record_pause(bool paused) {
  stRecord->setText(paused ? Rs::Record_paused_no_adapter : QString());
  stRecord->setVisible(paused);
}

void TMainFrm::show_disconnected() {
  if (adapters_->connected())
    log_.write(u"disconnected from the adapter: " + adapters_->connected_name());
  stAdapter->setText(Rs::No_adapter_selected);
  if (graphs_->recording() && adapters_->connected() && app_settings_.resume) {
    resume_pending_ = true;
    resume_adapter_ = adapters_->connected_name();
    set_record_pause(true);
  }
  graphs_->stop_recording();
  graphs_->set_record_enabled(false);
  action("ParamBtn").setEnabled(false);
}

void TMainFrm::NetBtnClick() {
  if (dialogs_ == nullptr) return;
  const std::optional<Net_config> accepted = dialogs_->edit_net_config(net_config_);
  if (!accepted) return;
  keep_net_file_ = false;
  apply_net_config(*accepted);
  graphs_->graph_config_changed();
}

void TMainFrm::ParamBtnClick() {
  polling_.set_running(false);
  if (dialogs_ != nullptr) dialogs_->edit_params();
  polling_.set_running(graphs_->recording());
}

void TMainFrm::SettingsBtnClick() {
  polling_.set_running(false);
  if (dialogs_ != nullptr && dialogs_->edit_settings()) {
    log_.set_enabled(app_settings_.log);
    polling_.update_poll_period();
  }
  polling_.set_running(graphs_->recording());
}

void TMainFrm::StatBtnClick() {
  if (dialogs_ != nullptr) dialogs_->show_stats();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!quiet_ && !graphs_->confirm_discard()) {
    event->ignore();
    return;
  }
  FormClose();
  closed_ = true;
  event->accept();
}

void TMainFrm::end_session() {
  if (closed_) return;
  quiet_ = true;
  log_.write(std::u16string(u"closing at the end of the session"));
  close();
}
