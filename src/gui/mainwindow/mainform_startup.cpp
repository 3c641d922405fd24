// Start-up from ksvmon.ini, lnc.txt and lgc.txt, and the saves at close.

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/netconfig/net_config.h"
#include "core/settings/limits_settings.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/adapters_menu.h"
#include "gui/mainwindow/main_dialogs.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/recording_journal.h"

namespace {
const char* const settings_file = "ksvmon.ini";
const char* const net_file = "lnc.txt";
const char* const graph_file = "lgc.txt";
}  // namespace

void TMainFrm::FormCreate() {
  // The settings file is read once; a missing or unreadable one gives the defaults.
  Ini_file ini;
  try {
    ini = Ini_file(dir_ / settings_file);
  } catch (const Ksv::File_error&) {
  }
  start_ = load_start_settings(ini);
  adapters_->set_product_names(start_.product_names);

  log_.write(std::u16string(32, u'-'));

  const Form_settings& form = start_.form;
  if (form.maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    resize(form.width, form.height);
    move(form.left, form.top);
    keep_on_screen();
  }

  app_settings_ = start_.app;
  timing_ = start_.timing;
  link_.set_timing(Net_adapter::Timing{static_cast<std::uint32_t>(timing_.timeout),
                                       static_cast<std::uint32_t>(timing_.waiting)});
  net_params_ = start_.net_params;
  polling_.set_limits(timing_, net_params_.update);

  log_.set_enabled(app_settings_.log);
  show_disconnected();

  Net_config config;
  if (app_settings_.net_cfg) {
    try {
      config.load(dir_ / net_file);
    } catch (const Ksv::Config_format_error&) {
      // Kept as it is until the user sets a configuration: an empty one written over it at
      // close would lose the user's thermometers.
      config.clear();
      keep_net_file_ = true;
      prompts_.error(this, Rs::Net_config_not_understood.arg(
                               QString::fromStdString((dir_ / net_file).string())) +
                               Rs::Net_config_kept);
    } catch (const Ksv::File_error& e) {
      // The one start-up file whose failure is told: the user would otherwise find the
      // thermometers gone without a word.
      config.clear();
      keep_net_file_ = true;
      prompts_.error(this, Rs::Open_net_config_failed + QString::fromUtf8(e.what()));
    }
  }
  apply_net_config(config);

  Data_store& store = graphs_->store();
  if (app_settings_.graph_cfg) {
    try {
      Ksv::load_graph_file(dir_ / graph_file, store);
    } catch (const Ksv::File_error&) {
    }
  }
  if (store.size() == 0) store.add(Series_id{});

  read_limits(ini, graphs_->limits());
  adapters_->set_last_adapter(start_.last_adapter);
  graphs_->set_last_dir(QString::fromStdU16String(start_.last_dir));
  graphs_->start_up(start_.chart);
  app_settings_.ro1 = start_.app.ro1;
  app_settings_.ro2 = start_.app.ro2;

  start_journal();
  auto_record_armed_ = app_settings_.auto_record;
}

bool TMainFrm::accept_adapter(const std::u16string& display_name, const std::u16string& product) {
  const QString name = QString::fromStdU16String(display_name);
  if (prompts_.question(this, Rs::Unlisted_adapter_question.arg(name)) !=
      Prompt_service::Answer::yes)
    return false;
  const std::size_t key = adapters_->product_names().size() + 1;
  try {
    Ini_file ini(dir_ / settings_file);
    ini.write_string("Adapters", "A" + std::to_string(key), product);
    ini.save(dir_ / settings_file);
  } catch (const std::exception& e) {
    // Accepted for this run; the file is told and kept as it is.
    prompts_.error(this, QString::fromUtf8(e.what()));
  }
  log_.write(u"adapter accepted: " + product);
  return true;
}

void TMainFrm::start_journal() {
  // Told from the event loop: an unattended start (AutoRecord) connects and records while the
  // box waits for somebody to read it.
  const QString error = journal_->open();
  if (!error.isEmpty()) QTimer::singleShot(0, this, [this, error] { prompts_.error(this, error); });
  std::int64_t kept = 0;
  if (const std::optional<Journal_recording> rec = journal_->restorable()) {
    // Unattended (AutoRecord), the lab PC carries on by itself: restored without asking. A
    // question left unanswered (the session ended meanwhile) keeps it for the next start.
    const Prompt_service::Answer answer =
        app_settings_.auto_record
            ? Prompt_service::Answer::yes
            : prompts_.question(this, Recording_journal::restore_question(*rec));
    if (answer == Prompt_service::Answer::cancel) kept = rec->id;
    if (answer == Prompt_service::Answer::yes) {
      try {
        journal_->restore(*rec, graphs_->store());
        graphs_->show_restored();
        kept = rec->id;
      } catch (const std::exception& e) {
        log_.write(std::string("recording cannot be restored: ") + e.what());
        prompts_.error(this, Rs::Restore_failed + QString::fromUtf8(e.what()));
      }
    }
  }
  // "No" closes it and keeps it: measurements are never deleted on a guess.
  journal_->close_left_open(kept);
}

void TMainFrm::keep_on_screen() {
  // The window lies wholly inside the available area of the screen it is mostly on (of the
  // primary screen when it is on none): a stored size larger than that area starts at the
  // default size instead (itself kept inside), and the position is moved just far enough in.
  // Without this, a hand-edited size asked for a window of gigabytes, and a position stored for
  // a screen that is gone opened it where nobody can see it.
  const QRect wanted(pos(), size());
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
  QSize size = wanted.size();
  if (size.width() > avail.width() || size.height() > avail.height()) {
    const Form_settings defaults;
    size = QSize(defaults.width, defaults.height).boundedTo(avail.size());
  }
  // On no screen at all: the top-left corner, as on a first start.
  const QPoint at = best_area > 0 ? wanted.topLeft() : avail.topLeft();
  const int x = std::clamp(at.x(), avail.left(), avail.left() + avail.width() - size.width());
  const int y = std::clamp(at.y(), avail.top(), avail.top() + avail.height() - size.height());
  resize(size);
  move(x, y);
}

void TMainFrm::FormClose() {
  // No more points once the files are being written.
  polling_.set_running(false);
  // Every file is attempted; the errors are shown together once at the end.
  QStringList errors;
  const auto note = [&errors](const std::exception& e) { errors << QString::fromUtf8(e.what()); };

  Close_settings s;
  s.app = app_settings_;
  s.form.maximized = isMaximized();
  s.form.width = width();
  s.form.height = height();
  s.form.left = x();
  s.form.top = y();
  s.ro1 = dialogs_ != nullptr ? dialogs_->ro1_text() : app_settings_.ro1;
  s.ro2 = dialogs_ != nullptr ? dialogs_->ro2_text() : app_settings_.ro2;
  s.connected = adapters_->connected();
  s.adapter_name = adapters_->connected_name();
  s.last_dir = graphs_->last_dir().toStdU16String();
  const Chart_settings chart = graphs_->chart_settings();
  s.raxis = chart.raxis;
  s.frame = chart.frame;
  s.max_y = chart.max_y;
  s.clock = chart.clock;
  s.t_axis = chart.t_axis;
  try {
    // Read again, so that keys the user changed meanwhile and keys the program does not write
    // are kept. A file that cannot be read is not overwritten.
    Ini_file ini(dir_ / settings_file);
    store_close_settings(ini, s);
    write_limits(ini, graphs_->limits());
    ini.save(dir_ / settings_file);
  } catch (const std::exception& e) {
    note(e);
  }

  try {
    if (!keep_net_file_) net_config_.save(dir_ / net_file);
  } catch (const std::exception& e) {
    note(e);
  }

  // Committed before the points leave the store. Closing for a signal keeps what was not
  // saved restorable; a close the user answered has saved it or chosen to drop it.
  journal_->finish(quiet_ && graphs_->unsaved());

  Data_store& store = graphs_->store();
  store.clear_values();
  try {
    Ksv::save_graph_file(dir_ / graph_file, store);
    graphs_->mark_saved();
  } catch (const std::exception& e) {
    note(e);
  }

  if (errors.isEmpty()) return;
  if (quiet_) {
    // Nobody is there to answer a box at the session's end.
    for (const QString& e : errors) log_.write(e.toStdU16String());
    return;
  }
  prompts_.error(this, errors.join(QLatin1Char('\n')));
}
