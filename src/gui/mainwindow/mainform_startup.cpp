// Start-up from ksvmon.ini, lnc.txt and lgc.txt, and the saves at close.

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <chrono>

#include "core/adapter/timer.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/fileio/background_writer.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_follower.h"
#include "core/netconfig/net_config.h"
#include "core/session/startup_files.h"
#include "core/settings/limits_settings.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/prompt_service.h"
#include "gui/common/screen_fit.h"
#include "gui/common/texts.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/adapters_menu.h"
#include "gui/mainwindow/main_dialogs.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/session_host.h"
#include "gui/mainwindow/settings_autosave.h"
#include "gui/state/state_page.h"

namespace {
const char* const offered_key = "NetConfigOffered";
// How often another program's recording is looked at for new points (it commits each point
// within 0.75 s).
constexpr unsigned follow_period_ms = 1000;
}  // namespace

void TMainFrm::FormCreate() {
  // The settings file is read once; a missing or unreadable one gives the defaults.
  const std::filesystem::path& dir = data_dir();
  const Ksv::Startup_settings read = Ksv::read_startup_settings(dir);
  const Start_settings& start = read.start;
  adapters_->set_product_names(start.product_names);

  session_.log().write(std::u16string(32, u'-'));

  const Form_settings& form = start.form;
  if (form.maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    resize(form.width, form.height);
    move(form.left, form.top);
    keep_on_screen();
  }

  session_.apply_settings(start);
  show_adapter(false);

  // Kept as it is until the user sets a configuration: an empty one written over it at close
  // would lose the user's thermometers. The one start-up file whose failure is told: the user
  // would otherwise find the thermometers gone without a word.
  keep_net_file_ = read.keep_net_file();
  if (keep_net_file_) session_.log().write(read.net_log_line());
  if (read.net == Ksv::Net_file_read::not_understood)
    prompts_.error(this, Rs::Net_config_not_understood.arg(
                             QString::fromStdString((dir / Ksv::net_file_name).string())) +
                             Rs::Net_config_kept);
  else if (read.net == Ksv::Net_file_read::unreadable)
    prompts_.error(this, Rs::Open_net_config_failed + QString::fromStdString(read.net_error));
  apply_net_config(read.config);

  Data_store& store = session_.store();
  if (start.app.graph_cfg) load_graph_config(store);
  if (store.size() == 0) store.add(Series_id{});

  read_limits(read.ini, session_.limits(), session_.stability());
  adapters_->set_last_adapter(start.last_adapter);
  graphs_->set_last_dir(QString::fromStdU16String(start.last_dir));
  graphs_->start_up(start.chart);
  state_page_->set_column_widths(start.chart.state_columns);

  if (start_journal()) {
    session_.arm_auto_record(start.app.auto_record);
    return;
  }
  // The window shows first; then the question, the restore with its progress, and only then
  // an unattended recording.
  QTimer::singleShot(0, this, [this, start] {
    if (closed_) return;
    offer_restore();
    session_.arm_auto_record(start.app.auto_record);
    // An lnc.txt not loaded by choice, or kept after an error, is no first start.
    if (start.app.net_cfg && !keep_net_file_ && !closed_) offer_net_config();
  });
}

void TMainFrm::offer_net_config() {
  if (!session_.net_config().nodes().empty()) return;
  bool offered = false;
  const Ksv::Save_result saved =
      Ini_file::update(data_dir() / Ksv::settings_file_name, [&offered](Ini_file& ini) {
        offered = ini.read_bool("App", offered_key, false);
        // Written before the question: asked once, whatever the answer, even if the program
        // ends while it waits.
        if (!offered) ini.write_bool("App", offered_key, true);
        return !offered;
      });
  if (saved.failed()) {
    // A settings file that cannot be written would ask at every start.
    session_.log().write("settings not written: " + saved.reason);
    return;
  }
  if (offered) return;
  if (prompts_.question(this, Rs::Net_config_offer) == Prompt_service::Answer::yes) NetBtnClick();
}

void TMainFrm::load_graph_config(Data_store& store) {
  // The graphs read before the damage stay; the file itself is kept beside, since the close
  // writes lgc.txt again from what could be read. Cannot be moved: not written over at close
  // either.
  const Ksv::Graph_config_read read = Ksv::read_graph_config(
      data_dir(), store, Ksv::On_damage::move_aside, std::chrono::system_clock::now());
  if (!read.load.damaged()) return;
  keep_graph_file_ = read.keep_file;
  session_.log().write(read.log_line);
  const QString text = Rs::Graph_config_damaged.arg(
      QString::fromStdString((data_dir() / Ksv::graph_file_name).string()));
  prompts_.error(this, read.moved_to.empty()
                           ? text + Rs::Graph_config_kept
                           : text + Rs::Graph_config_moved_aside.arg(
                                        QString::fromStdString(read.moved_to.string())));
}

bool TMainFrm::accept_adapter(const std::u16string& display_name, const std::u16string& product) {
  const QString name = QString::fromStdU16String(display_name);
  if (prompts_.question(this, Rs::Unlisted_adapter_question.arg(name)) !=
      Prompt_service::Answer::yes)
    return false;
  const std::size_t key = adapters_->product_names().size() + 1;
  // Appended, not "A" + string: GCC 12 warns falsely (-Wrestrict) on that at -O3.
  std::string name_key = "A";
  name_key += std::to_string(key);
  const Ksv::Save_result saved =
      Ini_file::update(data_dir() / Ksv::settings_file_name, [&](Ini_file& ini) {
        ini.write_string("Adapters", name_key, product);
        return true;
      });
  // Accepted for this run; the file is told and kept as it is.
  if (saved.failed()) prompts_.error(this, QString::fromUtf8(saved.reason));
  session_.log().write(u"adapter accepted: " + product);
  return true;
}

bool TMainFrm::start_journal() {
  // Told from the event loop: an unattended start (AutoRecord) connects and records while the
  // box waits for somebody to read it.
  Session_journal& journal = session_.journal();
  const Session_journal::Open_outcome opened =
      journal.open(journal_options(session_.settings().journal));
  if (journal.health() == Journal_health::in_use) {
    start_following();
    return true;
  }
  if (!opened.moved_to.empty()) {
    const QString error = Rs::Journal_moved_aside.arg(
        QString::fromStdString(opened.moved_to.string()), QString::fromStdString(opened.reason));
    QTimer::singleShot(0, this, [this, error] { prompts_.error(this, error); });
  }
  return false;
}

void TMainFrm::offer_restore() {
  Session_journal& journal = session_.journal();
  std::int64_t kept = 0;
  if (const std::optional<Journal_recording> rec = journal.restorable()) {
    // Unattended (AutoRecord), the lab PC carries on by itself: restored without asking. A
    // question left unanswered (the session ended meanwhile) keeps it for the next start.
    const Prompt_service::Answer answer = session_.settings().app.auto_record
                                              ? Prompt_service::Answer::yes
                                              : prompts_.question(this, restore_question(*rec));
    if (answer == Prompt_service::Answer::cancel) kept = rec->id;
    if (answer == Prompt_service::Answer::yes) {
      try {
        Session_journal::Restored r;
        {
          // The lines filling behind the box are not drawn at every turn of the events.
          const Replot_hold hold(host_.chart());
          const auto box = prompts_.progress(this, Rs::Restore_title, QString());
          r = session_.restore(*rec, [&box](std::uint64_t done, std::uint64_t total) {
            return box->update(done, total);
          });
        }
        // Cancelled: the points read went with the store they were read into; the chart holds
        // what lgc.txt gave it, nothing unsaved.
        if (r.cancelled)
          graphs_->mark_saved();
        else
          graphs_->show_restored();
        if (r.source_missing) {
          const QString name = QString::fromStdString(r.source_path);
          const QString warning = r.source == Source_state::gone ? Rs::Restore_source_gone.arg(name)
                                  : r.source == Source_state::changed
                                      ? Rs::Restore_source_changed.arg(name)
                                      : Rs::Restore_source_unreadable.arg(name);
          QTimer::singleShot(0, this, [this, warning] { prompts_.error(this, warning); });
        }
        // "Отмена" keeps the recording as it is in the journal, still restorable.
        kept = rec->id;
      } catch (const std::exception& e) {
        session_.log().write(std::string("recording cannot be restored: ") + e.what());
        prompts_.error(this, Rs::Restore_failed + QString::fromUtf8(e.what()));
      }
    }
  }
  // "No" closes it and keeps it: measurements are never deleted on a guess.
  journal.close_left_open(kept);
}

void TMainFrm::start_following() {
  session_.log().write(
      u"the folder's recording belongs to another running program: shown from its journal, "
      u"read-only, without an adapter");
  follower_ = std::make_unique<Journal_follower>(data_dir() / Ksv::journal_file_name);
  follow_timer_ = std::make_unique<Timer>(session_.timers());
  follow_timer_->set_interval(follow_period_ms);
  follow_timer_->set_handler([this] { follow(); });
  follow_timer_->set_enabled(true);
  follow();
}

void TMainFrm::follow() {
  const Journal_follower::Update u = follower_->poll(session_.store());
  if (u.replaced)
    graphs_->show_restored();
  else if (u.points > 0)
    graphs_->show_followed();
}

QString TMainFrm::restore_question(const Journal_recording& recording) {
  return Rs::Restore_recording_query.arg(
      QString::fromStdString(journal_time_text(recording.started_utc_ms, recording.utc_offset_min)),
      Rs::points_count(static_cast<std::uint64_t>(
          recording.points + (recording.source ? recording.source->points : 0))));
}

void TMainFrm::keep_on_screen() {
  // The window, its frame included, lies wholly inside the available area of the screen it is
  // mostly on (of the primary screen when it is on none): a stored size larger than that area
  // starts at the default size instead (itself kept inside), and the position is moved just far
  // enough in. Without this, a hand-edited size asked for a window of gigabytes, a position
  // stored for a screen that is gone opened it where nobody can see it, and a size stored at
  // another scale put the status bar below the screen's edge. The frame is known once the
  // window is shown; pos() is the frame's corner.
  const QSize frame = frameGeometry().size() - size();
  if (isVisible()) fitted_frame_ = frame;
  if (isMaximized() || isFullScreen()) return;
  const QRect wanted(pos(), size() + frame);
  const QScreen* best = QGuiApplication::primaryScreen();
  qint64 best_area = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(wanted);
    const qint64 area = static_cast<qint64>(common.width()) * common.height();
    if (area > best_area) {
      best_area = area;
      best = screen;
    }
  }
  if (best == nullptr) return;
  const QRect avail = best->availableGeometry();
  const QSize room = avail.size() - frame;
  QSize size = this->size();
  if (size.width() > room.width() || size.height() > room.height()) {
    const Form_settings defaults;
    size = QSize(defaults.width, defaults.height).boundedTo(room);
  }
  size = size.expandedTo(minimumSize());
  // On no screen at all: the top-left corner, as on a first start.
  const QPoint at = best_area > 0 ? wanted.topLeft() : avail.topLeft();
  resize(size);
  move(Screen_fit::inside(avail, at, size + frame));
}

Close_settings TMainFrm::close_settings() const {
  const App_settings& app = session_.settings().app;
  Close_settings s;
  s.app = app;
  s.form.maximized = isMaximized();
  s.form.width = width();
  s.form.height = height();
  s.form.left = x();
  s.form.top = y();
  s.ro1 = dialogs_ != nullptr ? dialogs_->ro1_text() : app.ro1;
  s.ro2 = dialogs_ != nullptr ? dialogs_->ro2_text() : app.ro2;
  s.connected = adapters_->connected();
  s.adapter_name = adapters_->connected_name();
  s.last_dir = graphs_->last_dir().toStdU16String();
  s.chart = graphs_->chart_settings();
  s.chart.state_columns = state_page_->column_widths();
  return s;
}

std::string TMainFrm::settings_snapshot() const {
  Ini_file ini;
  store_close_settings(ini, close_settings());
  write_limits(ini, session_.limits(), session_.stability());
  return ini.text();
}

void TMainFrm::put_settings(Ini_file& ini) const {
  store_close_settings(ini, close_settings());
  write_limits(ini, session_.limits(), session_.stability());
}

Ksv::Save_result TMainFrm::write_settings_file() {
  // A file that cannot be read is not overwritten.
  return Ini_file::update(data_dir() / Ksv::settings_file_name, [this](Ini_file& ini) {
    put_settings(ini);
    return true;
  });
}

void TMainFrm::autosave_settings() {
  if (following()) return;  // the folder's files are the other program's
  // The write, and its wait on the disk, on the writer's thread; a file that cannot be read
  // is not overwritten.
  const std::filesystem::path file = data_dir() / Ksv::settings_file_name;
  Ini_file ini;
  if (Ksv::Load_result read = ini.load(file); read.failed()) {
    settings_write_done(read.reason);
    return;
  }
  put_settings(ini);
  settings_writer_->write(file, ini.text(), ini.holds_secret());
}

void TMainFrm::settings_write_done(const std::string& error) {
  // Told once until it works again: the check runs after every input.
  if (error == autosave_error_) return;
  autosave_error_ = error;
  if (!error.empty()) session_.log().write("settings not written: " + error);
}

void TMainFrm::FormClose() {
  // No more points once the files are being written.
  session_.polling().set_running(false);
  if (following()) {
    // The folder's files are the other program's.
    autosave_->stop();
    follow_timer_->set_enabled(false);
    session_.finish(false);
    return;
  }
  const std::filesystem::path& dir = data_dir();
  // Every file is attempted; the errors are shown together once at the end.
  QStringList errors;
  const auto note = [&errors](const std::string& e) { errors << QString::fromStdString(e); };

  autosave_->stop();
  // A write of a change still under way first: the close's comes after it.
  settings_writer_->wait();
  if (const Ksv::Save_result saved = write_settings_file(); saved.failed()) note(saved.reason);

  if (!keep_net_file_) {
    const Ksv::Save_result saved = session_.net_config().save(dir / Ksv::net_file_name);
    if (saved.failed()) note(saved.reason);
  }

  // Committed before the points leave the store. Closing for a signal keeps what was not
  // saved restorable; a close the user answered has saved it or chosen to drop it.
  session_.finish(quiet_ && graphs_->unsaved());

  Data_store& store = session_.store();
  store.clear_values();
  const Ksv::Save_result saved = keep_graph_file_
                                     ? Ksv::Save_result::done()
                                     : Ksv::save_graph_file(dir / Ksv::graph_file_name, store);
  if (saved.failed())
    note(saved.reason);
  else
    graphs_->mark_saved();

  if (errors.isEmpty()) return;
  if (quiet_) {
    // Nobody is there to answer a box at the session's end.
    for (const QString& e : errors) session_.log().write(e.toStdU16String());
    return;
  }
  prompts_.error(this, errors.join(QLatin1Char('\n')));
}
