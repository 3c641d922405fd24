#include "app/recorder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/process.h"
#include "app/quit_signals.h"
#include "app/recorder_status.h"
#include "core/adapter/auto_connect.h"
#include "core/adapter/hid_controllers.h"
#include "core/data/compact_chart.h"
#include "core/data/data_series.h"
#include "core/fileio/atomic_file.h"
#include "core/fileio/program_folder.h"
#include "core/journal/journal_file.h"
#include "core/log/helper.h"
#include "core/netconfig/net_config.h"
#include "core/service/service_messages.h"
#include "core/service/service_notify.h"
#include "core/service/service_status.h"
#include "core/session/session.h"
#include "core/session/startup_files.h"
#include "core/settings/ini_file.h"
#include "core/settings/limits_settings.h"
#include "core/text/text.h"
#include "gui/common/qt_timer_service.h"
#include "hid/hidapi_controller.h"
#include "net/remote_view.h"
#include "sim/sim_config.h"
#include "sim/sim_controller.h"

#ifndef KSV_VERSION
#define KSV_VERSION "0"
#endif

namespace fs = std::filesystem;

namespace {

const char* const program_name = "ksvmon-recorder";
// How long the first scan may take before the recorder says it waits for an adapter.
constexpr int ready_wait_ms = 1500;
// How often the status line is brought up to date (only a changed line is sent).
constexpr unsigned status_period_ms = 2000;

void say(const Service_messages& out, Service_priority p, const std::string& text) {
  out.write(p, text);
}

struct Options {
  fs::path dir;
  bool dir_given = false;
  fs::path metrics_file;  // --metrics-file: in place of [Remote] MetricsFile
};

// Parses the command line; returns an exit status when the program ends here.
std::optional<int> parse_options(const QCoreApplication& app, Options& o) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Records the thermometer network without a desktop, in the folder given (as a system "
      "service: /var/lib/ksvmon)."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Print this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Print the version and exit."));
  const QCommandLineOption dir(QStringLiteral("dir"),
                               QStringLiteral("The folder to record in (default: the program "
                                              "folder of ksvmon)."),
                               QStringLiteral("DIR"));
  const QCommandLineOption metrics(QStringLiteral("metrics-file"),
                                   QStringLiteral("Write the metrics to FILE every 10 s, for "
                                                  "node_exporter's textfile collector."),
                                   QStringLiteral("FILE"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(dir);
  parser.addOption(metrics);
  const auto fail = [](const QString& text) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_name, qPrintable(text),
                 program_name);
    return Recorder_exit::usage;
  };
  if (!parser.parse(app.arguments())) return fail(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument: ") + parser.positionalArguments().front());
  if (parser.isSet(help)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return Recorder_exit::ok;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", program_name, KSV_VERSION);
    return Recorder_exit::ok;
  }
  if (parser.isSet(dir)) {
    const QString value = parser.value(dir);
    if (value.isEmpty()) return fail(QStringLiteral("--dir needs a folder"));
    std::error_code ec;
    o.dir = fs::absolute(fs::path(value.toStdString()), ec);
    if (ec) return fail(QStringLiteral("--dir: ") + QString::fromStdString(ec.message()));
    o.dir_given = true;
  }
  if (parser.isSet(metrics)) {
    if (parser.value(metrics).isEmpty()) return fail(QStringLiteral("--metrics-file needs a file"));
    o.metrics_file = parser.value(metrics).toStdU16String();
  }
  return std::nullopt;
}

// Every thermometer of the configuration is recorded: one without any graph gets its R and T.
// True when graphs were added.
bool add_missing_graphs(const Net_config& config, Data_store& store) {
  bool added = false;
  for (const Net_config::Node& n : config.nodes()) {
    if (store.find(Series_id{n.address, 1}) || store.find(Series_id{n.address, 2})) continue;
    store.add(Series_id{n.address, 1});
    store.add(Series_id{n.address, 2});
    added = true;
  }
  return added;
}

class Recorder {
 public:
  Recorder(fs::path dir, Folder_lock lock, const Service_messages& out, fs::path metrics_file)
      : dir_(std::move(dir)),
        lock_(std::move(lock)),
        out_(out),
        metrics_file_(std::move(metrics_file)) {}
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Reads the settings and builds everything; an exit status when it cannot go on.
  std::optional<int> build(const Recorder_seams& seams);
  void start();
  void end(int signal_number);

 private:
  std::optional<int> read_settings();
  void start_journal();

  fs::path dir_;
  Folder_lock lock_;
  const Service_messages& out_;
  Ini_file ini_;
  Start_settings start_;
  Net_config config_;
  Qt_timer_service timers_;
  Compact_chart chart_;
  Service_notifier notifier_ = Service_notifier::from_environment();
  std::unique_ptr<Session> session_;
  std::unique_ptr<Recorder_status> status_;
  fs::path metrics_file_;
  std::unique_ptr<Remote_view> remote_;  // the page and /metrics, as [Remote] says
  std::unique_ptr<Hid_controller_group> controller_;
  Hidapi_controller* hid_ = nullptr;
  std::unique_ptr<Auto_connect> connect_;
  QTimer watchdog_;
  QTimer status_timer_;
  bool ending_ = false;
};

Recorder::~Recorder() {
  // The adapter goes back before its controller, the observer leaves before the session ends.
  if (connect_) connect_->disconnect();
  connect_.reset();
  controller_.reset();
  if (session_ && status_) session_->remove_observer(*status_);
}

std::optional<int> Recorder::read_settings() {
  // Unlike the window, a service does not start on defaults it was not given.
  Ksv::Startup_settings read = Ksv::read_startup_settings(dir_, Ksv::Net_file_rule::always);
  if (!read.ini_error.empty()) {
    say(out_, Service_priority::error,
        (dir_ / Ksv::settings_file_name).string() + " cannot be read: " + read.ini_error);
    return Recorder_exit::config;
  }
  ini_ = std::move(read.ini);
  start_ = std::move(read.start);
  const fs::path net_path = dir_ / Ksv::net_file_name;
  if (read.net == Ksv::Net_file_read::not_understood) {
    say(out_, Service_priority::error, net_path.string() + " is not understood: " + read.net_error);
    return Recorder_exit::config;
  }
  if (read.net == Ksv::Net_file_read::unreadable) {
    say(out_, Service_priority::error, net_path.string() + " cannot be read: " + read.net_error);
    return Recorder_exit::config;
  }
  config_ = std::move(read.config);
  if (config_.size() == 0) {
    say(out_, Service_priority::error,
        "no thermometers to record: " + net_path.string() +
            " is missing or empty (two lines per thermometer: its address, its description)");
    return Recorder_exit::config;
  }
  return std::nullopt;
}

std::optional<int> Recorder::build(const Recorder_seams& seams) {
  if (const auto rc = read_settings()) return rc;
  session_ = std::make_unique<Session>(Session::Deps{dir_, timers_, chart_, KSV_VERSION});
  status_ = std::make_unique<Recorder_status>(*session_, notifier_, out_);
  session_->add_observer(*status_);
  Log& log = session_->log();
  session_->apply_settings(start_);
  log.write(std::u16string(32, u'-'));
  log.write(
      Ksv::utf8_to_u16(std::string(program_name) + " " + KSV_VERSION + " in " + dir_.string()));
  session_->set_net_config(config_);
  // Never written by the recorder, so a damaged one stays where it is for the window to mend.
  const Ksv::Graph_config_read graphs = Ksv::read_graph_config(
      dir_, session_->store(), Ksv::On_damage::leave, std::chrono::system_clock::now());
  if (graphs.load.damaged() || !graphs.load.reason.empty())
    say(out_, Service_priority::warning,
        (dir_ / Ksv::graph_file_name).string() +
            " cannot be read, every thermometer is recorded: " +
            (graphs.load.damaged() ? std::string("not a graph data file, or a damaged one")
                                   : graphs.load.reason));
  read_limits(ini_, session_->limits(), session_->stability());
  start_journal();
  if (add_missing_graphs(config_, session_->store())) session_->graphs_edited();
  session_->arm_auto_record(true);

  controller_ = std::make_unique<Hid_controller_group>();
  hid_ = &controller_->add(std::make_unique<Hidapi_controller>());
  hid_->on_message = [this](const std::u16string& text) {
    session_->log().write(text);
    say(out_, Service_priority::warning, Ksv::u16_to_utf8(text));
  };
  const Sim_config sim = read_sim_config(ini_);
  if (sim.enabled) controller_->add(std::make_unique<Sim_controller>(sim, timers_));

  Auto_connect::Options co;
  co.product_names = start_.product_names;
  co.preferred = start_.last_adapter;
  connect_ =
      std::make_unique<Auto_connect>(*controller_, session_->link(), log, timers_, co,
                                     Auto_connect::Hooks{[this](const std::u16string& name) {
                                                           session_->adapter_connected(name);
                                                           // Another adapter than the one a pause
                                                           // waits for: the recording goes on with
                                                           // it all the same.
                                                           if (!session_->recording())
                                                             session_->start_recording();
                                                         },
                                                         [this] {
                                                           if (!ending_)
                                                             session_->adapter_disconnecting();
                                                         }});
  remote_ = std::make_unique<Remote_view>(*session_, metrics_file_);
  if (seams.attach) seams.attach(*session_);
  return std::nullopt;
}

void Recorder::start_journal() {
  Session_journal& journal = session_->journal();
  const Session_journal::Open_outcome opened =
      journal.open(std::move(lock_), journal_options(session_->settings().journal));
  if (!opened.moved_to.empty())
    say(out_, Service_priority::warning,
        "the journal could not be read and was moved aside to " + opened.moved_to.string() + ": " +
            opened.reason);
  if (!journal.active())
    say(out_, Service_priority::error,
        "the journal cannot be opened: the recording goes on in memory");
  std::int64_t kept = 0;
  if (const std::optional<Journal_recording> rec = journal.restorable()) {
    // As AutoRecord does in the window: the unsaved recording goes on.
    try {
      const Session_journal::Restored r = session_->restore(*rec);
      kept = rec->id;
      say(out_, Service_priority::notice,
          "continuing the unsaved recording of the journal (" + grouped(rec->points) + " points)");
      if (r.source_missing)
        say(out_, Service_priority::warning,
            "the graph file the recording began with is " +
                std::string(r.source == Source_state::gone ? "gone" : "changed or unreadable") +
                ": " + r.source_path + "; only the points measured after it are restored");
    } catch (const std::exception& e) {
      session_->log().write(std::string("recording cannot be restored: ") + e.what());
      say(out_, Service_priority::error,
          std::string("the unsaved recording cannot be continued, a new one begins: ") + e.what());
    }
  }
  journal.close_left_open(kept);
}

void Recorder::start() {
  // The watchdog is pinged from the event loop that polls: a loop that hangs stops the pings.
  if (const auto period = watchdog_ping_period_from_environment()) {
    watchdog_.setInterval(static_cast<int>(period->count()));
    QObject::connect(&watchdog_, &QTimer::timeout, [this] { notifier_.watchdog(); });
    watchdog_.start();
    notifier_.watchdog();
  }
  status_timer_.setInterval(static_cast<int>(status_period_ms));
  QObject::connect(&status_timer_, &QTimer::timeout, [this] { status_->send_status(); });
  status_timer_.start();
  status_->send_status();
  QTimer::singleShot(ready_wait_ms, &status_timer_, [this] {
    if (!session_->adapter_connected())
      say(out_, Service_priority::warning, "waiting for the adapter");
    status_->set_ready();
  });
  say(out_, Service_priority::notice,
      std::string(program_name) + " " + KSV_VERSION + " started in " + dir_.string());
  controller_->start();
  remote_->apply(session_->app_settings().remote);
}

void Recorder::end(int signal_number) {
  if (ending_) return;
  ending_ = true;
  status_->set_ending();
  notifier_.stopping();
  say(out_, Service_priority::notice,
      "ending on signal " + std::to_string(signal_number) +
          ": the recording stays open in the journal");
  watchdog_.stop();
  status_timer_.stop();
  // The journal first, while the adapter is still attached: nothing is recorded as a pause.
  session_->finish(true);
  connect_->disconnect();
  QCoreApplication::exit(Recorder_exit::ok);
}

int run(const Options& options, const Recorder_seams& seams) {
  const Service_messages out = Service_messages::for_stderr();
  const fs::path dir =
      options.dir_given
          ? options.dir
          : Ksv::choose_data_dir(program_dir(), Ksv::installed_bin_dir(), Ksv::user_data_dir());
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    say(out, Service_priority::error, dir.string() + " cannot be created: " + ec.message());
    return Recorder_exit::cannot_create;
  }
  // Before anything is read or written there: one recorder per folder.
  Folder_lock lock = take_folder_lock(dir);
  if (lock.in_use) {
    say(out, Service_priority::error,
        dir.string() +
            " is in use by another running copy of ksvmon or ksvmon-recorder (it "
            "holds " +
            (dir / Ksv::journal_lock_name).string() + "); not starting a second one");
    return Recorder_exit::in_use;
  }
  if (!lock.lock.held()) {
    say(out, Service_priority::error, dir.string() + " cannot be used: " + lock.reason);
    return Recorder_exit::cannot_create;
  }
  // A signal from here on ends the recorder in order, also one that comes during the set-up.
  Quit_signals quit_signals;
  Recorder recorder(dir, std::move(lock), out, options.metrics_file);
  if (const auto rc = recorder.build(seams)) return *rc;
  QObject::connect(&quit_signals, &Quit_signals::received, qApp,
                   [&recorder](int number) { recorder.end(number); });
  recorder.start();
  if (quit_signals.last_received() != 0)
    QTimer::singleShot(0, qApp, [&] { recorder.end(quit_signals.last_received()); });
  return QCoreApplication::exec();
}

}  // namespace

int run_recorder(int argc, char** argv, const Recorder_seams& seams) {
  begin_process();
  int rc = Recorder_exit::failure;
  {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(program_name));
    QCoreApplication::setApplicationVersion(QStringLiteral(KSV_VERSION));
    Options options;
    if (const auto done = parse_options(app, options)) {
      rc = *done;
    } else {
      try {
        rc = run(options, seams);
      } catch (const std::exception& e) {
        Service_messages::for_stderr().write(Service_priority::error,
                                             std::string(program_name) + ": " + e.what());
        rc = Recorder_exit::failure;
      }
    }
  }
  end_process();
  return rc;
}
