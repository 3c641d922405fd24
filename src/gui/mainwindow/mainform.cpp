#include "gui/mainwindow/mainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/adapter/timer.h"
#include "core/fileio/background_writer.h"
#include "core/journal/journal_follower.h"
#include "core/text/numbers.h"
#include "core/text/text.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/graphs_page.h"
#include "gui/log/log_page.h"
#include "gui/mainwindow/adapters_menu.h"
#include "gui/mainwindow/help_window.h"
#include "gui/mainwindow/main_dialogs.h"
#include "gui/mainwindow/session_host.h"
#include "gui/mainwindow/settings_autosave.h"
#include "gui/mainwindow/toolbar_icons.h"
#include "gui/state/state_page.h"

TMainFrm::TMainFrm(const Deps& deps)
    : prompts_(deps.prompts),
      host_(deps.host),
      session_(deps.host.session()),
      controller_(deps.controller) {
  create_controls();
  state_page_ =
      new State_page(PageControl, session_.net_config(), session_.exchange(), session_.timers());
  state_page_->model().set_watch(&session_.limits(), &session_.stability());
  PageControl->addTab(state_page_, Rs::State_tab);
  adapters_ = std::make_unique<Adapters_menu>(
      controller_, session_.link(), session_.log(), session_.app_settings(), *DevPopup,
      Adapters_menu::Hooks{[this] { session_.adapter_connected(adapters_->connected_name()); },
                           [this] { session_.adapter_disconnecting(); },
                           [this](const std::u16string& name, const std::u16string& product) {
                             return accept_adapter(name, product);
                           }});
  session_.add_observer(*this);
  settings_writer_ = std::make_unique<Ksv::Background_writer>(
      [this](const std::filesystem::path&, const std::string& error) {
        QMetaObject::invokeMethod(
            this, [this, error] { settings_write_done(error); }, Qt::QueuedConnection);
      });
  autosave_ = std::make_unique<Settings_autosave>(
      session_.timers(), [this] { return settings_snapshot(); }, [this] { autosave_settings(); });
  connect(graphs_.get(), &Graphs_page::settings_changed, autosave_.get(),
          &Settings_autosave::changed);
  connect(state_page_, &State_page::columns_resized, autosave_.get(), &Settings_autosave::changed);
  FormCreate();
}

void TMainFrm::start_adapters() {
  if (following()) return;
  // The controller only schedules its first scan: arrivals come from the event loop, after
  // every setting has been read and the dialogs exist.
  controller_.start();
  // What the settings are once the dialogs hold their texts: a change from here on is the
  // user's and is written at once.
  autosave_->start();
}

TMainFrm::~TMainFrm() {
  settings_writer_.reset();  // its last report is dropped with the window
  autosave_->stop();
  session_.remove_observer(*this);
  // Gone without a close (an error escaped): what was not saved stays restorable.
  if (!closed_) session_.finish(graphs_->unsaved());
}

void TMainFrm::wait_for_settings() {
  settings_writer_->wait();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TMainFrm::create_controls() {
  setWindowTitle(Rs::Main_title);
  setWindowIcon(make_window_icon());
  resize(970, 629);

  PageControl = new QTabWidget(this);
  PageControl->setDocumentMode(true);
  graphs_ = std::make_unique<Graphs_page>(PageControl, prompts_, session_, host_.chart());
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
  // While the parameters dialog holds the polling of a recording.
  stPoll = hidden_panel(QStringLiteral("stPoll"));

  connect(graphs_.get(), &Graphs_page::readout_changed, stReadout, &QLabel::setText);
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
    case 7:
      return *stPoll;
    default:
      return *stAlert;
  }
}

QAction& TMainFrm::action(const char* name) {
  QAction* a = findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  Q_ASSERT(a != nullptr);
  return *a;
}

void TMainFrm::recording_changed(const Recording_state& s) {
  // Disabling the actions refuses their shortcuts too: a file opened during a recording would
  // replace the graphs being recorded.
  for (const char* name : {"NetBtn", "OpenAction", "SaveAction", "ExportAction"})
    action(name).setEnabled(!s.on);
  stRecord->setText(s.paused ? Rs::Record_paused_no_adapter : QString());
  stRecord->setVisible(s.paused);
}

void TMainFrm::counters_restarted() { clear_silence_alerts(); }

void TMainFrm::limit_changed(Series_id id, const Graph_limits::Change&, double value) {
  // The highest level raised and not acknowledged; a clear of one level may leave the other.
  const auto shown = session_.limits().shown(id);
  const QString key = QString::fromStdString(Ksv::limits_key(id)).prepend(QStringLiteral("alarm "));
  if (!shown) {
    set_alert(key, QString());
    return;
  }
  set_alert(key, (*shown == Graph_limits::Level::alarm ? Rs::Alarm_prefix : Rs::Warning_prefix) +
                     QString::fromStdString(Ksv::series_caption(id)) + QLatin1Char(' ') +
                     QString::fromStdString(Ksv::format_number(static_cast<float>(value))));
}

void TMainFrm::alarm_acknowledged(Series_id id) {
  set_alert(QString::fromStdString(Ksv::limits_key(id)).prepend(QStringLiteral("alarm ")),
            QString());
}

void TMainFrm::alarm_event(const Alarm_event& e) { alarm_actions_.tell(e); }

void TMainFrm::journal_changed(Journal_health h) {
  const QString text = h == Journal_health::ok       ? QString()
                       : h == Journal_health::in_use ? Rs::Journal_in_use
                                                     : Rs::Journal_unavailable;
  stJournal->setText(text);
  stJournal->setVisible(!text.isEmpty());
}

void TMainFrm::log_file_changed(bool writing, const std::u16string& reason) {
  stLog->setText(writing ? QString() : Rs::Log_not_written + QString::fromStdU16String(reason));
  stLog->setVisible(!writing);
}

void TMainFrm::log_line(const std::u16string& line) { log_page_->log_view().append_line(line); }

void TMainFrm::polling_paused_changed(bool paused) { show_polling_pause(paused); }

void TMainFrm::show_polling_pause(bool paused) {
  stPoll->setText(paused ? Rs::Polling_paused_params : QString());
  stPoll->setVisible(paused);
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

void TMainFrm::silence_changed(std::uint32_t address, bool silent) {
  const QString hex = QString::fromStdU16String(Ksv::hex8(address));
  QString text;
  if (silent) {
    text = Rs::No_reply_prefix + hex;
    for (const Net_config::Node& n : session_.net_config().nodes())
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

void TMainFrm::edComandSend(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  session_.send_command(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TMainFrm::apply_net_config(const Net_config& config) {
  session_.set_net_config(config);
  // A thermometer that left the configuration is no longer watched.
  std::erase_if(alerts_, [this](const auto& a) {
    if (!a.first.startsWith(QStringLiteral("silent "))) return false;
    std::uint32_t address = 0;
    str_to_uint(a.first.mid(7).toStdU16String(), address, 16);
    for (const Net_config::Node& n : session_.net_config().nodes())
      if (n.address == address) return false;
    return true;
  });
  if (stAlert != nullptr) show_alert();
  stNet->setText(session_.net_config().size() > 0 ? Rs::Net_configured : Rs::Net_not_configured);
}

void TMainFrm::adapter_changed(const std::u16string& connected) {
  show_adapter(!connected.empty());
}

void TMainFrm::show_adapter(bool connected) {
  stAdapter->setText(connected
                         ? Rs::Adapter_prefix + QString::fromStdU16String(session_.adapter_name())
                         : Rs::No_adapter_selected);
  graphs_->set_record_enabled(connected);
  action("ParamBtn").setEnabled(connected);
}

void TMainFrm::NetBtnClick() {
  if (dialogs_ == nullptr) return;
  const std::optional<Net_config> accepted = dialogs_->edit_net_config(session_.net_config());
  if (!accepted) return;
  keep_net_file_ = false;
  apply_net_config(*accepted);
  graphs_->graph_config_changed();
  // Rare and the user's own work: written at once, not only at close (never into the folder of
  // another program that this window follows).
  if (following()) return;
  try {
    session_.net_config().save(data_dir() / "lnc.txt");
  } catch (const std::exception& e) {
    session_.log().write(std::string("net configuration not written: ") + e.what());
  }
}

void TMainFrm::ParamBtnClick() {
  // The dialog talks to the thermometers itself: the polling waits, and says so.
  session_.pause_polling();
  if (dialogs_ != nullptr) dialogs_->edit_params();
  session_.resume_polling();
  autosave_->changed();  // the calculator's reference fields
}

void TMainFrm::SettingsBtnClick() {
  session_.pause_polling(Session::Polling_hold::settings);
  if (dialogs_ != nullptr && dialogs_->edit_settings()) {
    session_.app_settings_changed();
    autosave_->changed();
  }
  session_.resume_polling();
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
  session_.log().write(std::u16string(u"closing at the end of the session"));
  close();
}

void TMainFrm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The frame is known only now: the window is kept on the screen with it. Later, from the
  // event loop, when the window manager has placed the window.
  if (!event->spontaneous()) QTimer::singleShot(0, this, [this] { keep_on_screen(); });
}

void TMainFrm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Un-maximized, the window returns to its size before, which may be one it had at start-up
  // before the settings were read, or one for another screen. That size comes with a resize
  // that may follow this event.
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  const Qt::WindowStates big = Qt::WindowMaximized | Qt::WindowFullScreen;
  if ((change->oldState() & big) && !(windowState() & big)) {
    fit_after_resize_ = true;
    QTimer::singleShot(0, this, [this] { keep_on_screen(); });
  }
}

void TMainFrm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!fit_after_resize_ || isMaximized() || isFullScreen()) return;
  fit_after_resize_ = false;
  QTimer::singleShot(0, this, [this] { keep_on_screen(); });
}
