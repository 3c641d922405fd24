#include "gui/mainwindow/mainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMoveEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "core/adapter/timer.h"
#include "core/fileio/background_writer.h"
#include "core/journal/journal_follower.h"
#include "core/session/startup_files.h"
#include "core/text/numbers.h"
#include "core/text/text.h"
#include "gui/common/contrast.h"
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

namespace {

// A status bar panel of its designed width where the window has the room, narrowed down to its
// text where it has not, so that the panels on the right are not cut at a large scale.
class Panel_label : public QLabel {
 public:
  static constexpr int designed_width = 350;
  explicit Panel_label(QWidget* parent) : QLabel(parent) {}
  QSize sizeHint() const override { return {designed_width, QLabel::sizeHint().height()}; }
  QSize minimumSizeHint() const override {
    const QSize text = QLabel::sizeHint();
    return {std::min(designed_width, text.width()), text.height()};
  }
};

}  // namespace

TMainFrm::TMainFrm(const Deps& deps)
    : prompts_(deps.prompts),
      host_(deps.host),
      session_(deps.host.session()),
      controller_(deps.controller) {
  create_controls();
  state_page_ =
      new State_page(pages_, session_.net_config(), session_.exchange(), session_.timers());
  state_page_->model().set_watch(&session_.limits(), &session_.stability());
  pages_->addTab(state_page_, Rs::State_tab);
  adapters_ = std::make_unique<Adapters_menu>(
      controller_, session_.link(), session_.log(), session_.app_settings(), *adapters_popup_,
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

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  pages_->setDocumentMode(true);
  graphs_ = std::make_unique<Graphs_page>(pages_, prompts_, session_, host_.chart());
  log_page_ = new Log_page(pages_);
  pages_->addTab(graphs_.get(), Rs::Graphs_tab);
  pages_->addTab(log_page_, Rs::Log_tab);
  setCentralWidget(pages_);

  create_toolbar();

  adapter_label_ = new Panel_label(this);
  net_label_ = new Panel_label(this);
  readout_label_ = new QLabel(this);
  adapter_label_->setObjectName(QStringLiteral("stAdapter"));
  net_label_->setObjectName(QStringLiteral("stNet"));
  readout_label_->setObjectName(QStringLiteral("stReadout"));
  readout_label_->setMinimumWidth(50);
  statusBar()->addWidget(adapter_label_);
  statusBar()->addWidget(net_label_);
  // The read-out panel takes the rest, so that a long read-out stays readable.
  statusBar()->addWidget(readout_label_, 1);
  // Panels on the right, hidden until they have something to tell.
  const auto hidden_panel = [this](const QString& name) {
    auto* panel = new QLabel(this);
    panel->setObjectName(name);
    panel->hide();
    statusBar()->addPermanentWidget(panel);
    return panel;
  };
  // While log.txt takes no entries.
  log_label_ = hidden_panel(QStringLiteral("stLog"));
  // While the journal is not written, and while a recording waits for its adapter.
  journal_label_ = hidden_panel(QStringLiteral("stJournal"));
  record_label_ = hidden_panel(QStringLiteral("stRecord"));
  // While an alert is on, so that the read-out keeps its room otherwise.
  alert_label_ = hidden_panel(QStringLiteral("stAlert"));
  set_alert_colour();
  // While the parameters dialog holds the polling of a recording.
  poll_label_ = hidden_panel(QStringLiteral("stPoll"));

  connect(graphs_.get(), &Graphs_page::readout_changed, readout_label_, &QLabel::setText);
  connect(log_page_, &Log_page::command_entered, this, &TMainFrm::edComandSend);
}

void TMainFrm::create_toolbar() {
  toolbar_ = addToolBar(Rs::Toolbar_title);
  toolbar_->setObjectName(QStringLiteral("ToolBar"));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->toggleViewAction()->setVisible(false);
  // Tight spacing, so that all buttons fit the default width of 800 pixels.
  toolbar_->layout()->setSpacing(0);
  toolbar_->layout()->setContentsMargins(2, 0, 2, 0);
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
    toolbar_->addAction(a);
    return a;
  };
  add("OpenAction", Rs::Open, Rs::Open_hint, Toolbar_icon::open, QKeySequence(Qt::CTRL | Qt::Key_O),
      [this] { graphs_->open_graphs(); });
  QAction* save = add("SaveAction", Rs::Save, Rs::Save_hint, Toolbar_icon::save,
                      QKeySequence(Qt::CTRL | Qt::Key_S), [this] { graphs_->save_graphs(); });
  add_save_recording(*save);
  add("PrintAction", Rs::Print, Rs::Print_hint, Toolbar_icon::print,
      QKeySequence(Qt::CTRL | Qt::Key_P), [this] { graphs_->print_chart(); });
  add("CopyAction", Rs::Copy, Rs::Copy_hint, Toolbar_icon::copy, QKeySequence(Qt::CTRL | Qt::Key_C),
      [this] { CopyActionExecute(); });
  QAction* exp = add("ExportAction", Rs::Export, Rs::Export_hint, Toolbar_icon::export_values,
                     QKeySequence(Qt::CTRL | Qt::Key_E), [this] { graphs_->export_values(); });
  exp->setIconText(Rs::Export_short);
  toolbar_->addSeparator();
  add("SettingsBtn", Rs::Settings, Rs::Program_settings, Toolbar_icon::settings, QKeySequence(),
      [this] { SettingsBtnClick(); });
  toolbar_->addSeparator();

  add_adapters_button();

  add("NetBtn", Rs::Net, Rs::Net_hint, Toolbar_icon::network, QKeySequence(),
      [this] { NetBtnClick(); });
  add("ParamBtn", Rs::Params, Rs::Params_hint, Toolbar_icon::parameters, QKeySequence(),
      [this] { ParamBtnClick(); });
  toolbar_->addSeparator();
  add("StatBtn", Rs::Stats, Rs::Reset_stats, Toolbar_icon::statistics, QKeySequence(),
      [this] { StatBtnClick(); });

  add_window_shortcuts();
}

void TMainFrm::add_save_recording(QAction& save) {
  // Beside "Сохранить", in its drop-down: the button row keeps its width.
  auto* save_recording = new QAction(Rs::Save_recording, this);
  save_recording->setObjectName(QStringLiteral("SaveRecordingAction"));
  save_recording->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  save_recording->setStatusTip(Rs::Save_recording_hint);
  save_recording->setToolTip(Rs::Save_recording_hint);
  connect(save_recording, &QAction::triggered, this, [this] { graphs_->save_recording(); });
  addAction(save_recording);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("SaveMenu"));
  menu->addAction(save_recording);
  save.setMenu(menu);
  // Held down, the button opens it, and the style marks that with an arrow in its corner. A
  // split button would add its arrow's width, and the last button went into the toolbar's
  // overflow menu of an 800-pixel window.
  if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(&save)))
    b->setPopupMode(QToolButton::DelayedPopup);
}

void TMainFrm::add_adapters_button() {
  adapters_popup_ = new QMenu(this);
  adapters_popup_->setObjectName(QStringLiteral("DevPopup"));
  auto* adapters = new QAction(make_toolbar_icon(Toolbar_icon::adapters), Rs::Adapters, this);
  adapters->setObjectName(QStringLiteral("AdaptersBtn"));
  adapters->setToolTip(Rs::Adapters_hint);
  adapters->setStatusTip(adapters->toolTip());
  adapters->setMenu(adapters_popup_);
  toolbar_->addAction(adapters);
  if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(adapters))) {
    b->setPopupMode(QToolButton::InstantPopup);
    // The style draws the menu arrow in the bottom right corner without adding room for it;
    // widen the button so the centred caption ends clear of the arrow.
    const int arrow = b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b);
    b->setMinimumWidth(b->sizeHint().width() + arrow / 2 + 2);
  }
}

// Keys of the window that no button shows.
void TMainFrm::add_window_shortcuts() {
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
      return *adapter_label_;
    case 1:
      return *net_label_;
    case 2:
      return *readout_label_;
    case 3:
      return *log_label_;
    case 4:
      return *journal_label_;
    case 5:
      return *record_label_;
    case 7:
      return *poll_label_;
    default:
      return *alert_label_;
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
  for (const char* name :
       {"NetBtn", "OpenAction", "SaveAction", "SaveRecordingAction", "ExportAction"})
    action(name).setEnabled(!s.on);
  record_label_->setText(s.paused ? Rs::Record_paused_no_adapter : QString());
  record_label_->setVisible(s.paused);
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
  journal_label_->setText(text);
  journal_label_->setVisible(!text.isEmpty());
}

void TMainFrm::log_file_changed(bool writing, const std::u16string& reason) {
  log_label_->setText(writing ? QString()
                              : Rs::Log_not_written + QString::fromStdU16String(reason));
  log_label_->setVisible(!writing);
}

void TMainFrm::log_line(const std::u16string& line) { log_page_->log_view().append_line(line); }

void TMainFrm::polling_paused_changed(bool paused) { show_polling_pause(paused); }

void TMainFrm::show_polling_pause(bool paused) {
  poll_label_->setText(paused ? Rs::Polling_paused_params : QString());
  poll_label_->setVisible(paused);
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
  alert_label_->setText(alerts_.empty() ? QString() : alerts_.back().second);
  alert_label_->setVisible(!alerts_.empty());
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
  if (alert_label_ != nullptr) show_alert();
  net_label_->setText(session_.net_config().size() > 0 ? Rs::Net_configured
                                                       : Rs::Net_not_configured);
}

void TMainFrm::adapter_changed(const std::u16string& connected) {
  show_adapter(!connected.empty());
}

void TMainFrm::show_adapter(bool connected) {
  adapter_label_->setText(connected ? Rs::Adapter_prefix +
                                          QString::fromStdU16String(session_.adapter_name())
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
  const Ksv::Save_result saved = session_.net_config().save(data_dir() / Ksv::net_file_name);
  if (saved.failed()) session_.log().write("net configuration not written: " + saved.reason);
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

void TMainFrm::set_alert_colour() {
  const QColor red = readable_tint(palette().color(QPalette::Window), QColor(0xb0, 0, 0));
  alert_label_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(red.name(QColor::HexRgb)));
}

void TMainFrm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && alert_label_ != nullptr) set_alert_colour();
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
  fit_new_frame();
  if (!fit_after_resize_ || isMaximized() || isFullScreen()) return;
  fit_after_resize_ = false;
  QTimer::singleShot(0, this, [this] { keep_on_screen(); });
}

void TMainFrm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  fit_new_frame();
}

void TMainFrm::fit_new_frame() {
  // Only the frame's change counts: a window the user moved partly off the screen stays there.
  if (!isVisible() || frameGeometry().size() - size() == fitted_frame_) return;
  fitted_frame_ = frameGeometry().size() - size();
  QTimer::singleShot(0, this, [this] { keep_on_screen(); });
}
