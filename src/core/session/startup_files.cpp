/*
 * Reads the program's start-up files and hands back any trouble as data for the caller to log or
 * show. The settings come first, since they can decide whether the net configuration is read at
 * all; the graph configuration is a separate call because it needs a store to fill. Only a damaged
 * graph file is ever moved.
 */
#include "core/session/startup_files.h"

#include "core/fileio/atomic_file.h"

namespace Ksv {

std::string Startup_settings::net_log_line() const {
  switch (net) {
    case Net_file_read::not_understood:
      return "net configuration not understood, kept: " + net_error;
    case Net_file_read::unreadable:
      return "net configuration not read, kept: " + net_error;
    case Net_file_read::read:
    case Net_file_read::not_read:
      break;
  }
  return {};
}

Settings_file_read read_settings_file(const std::filesystem::path& dir) {
  Settings_file_read r;
  r.error = r.ini.load(dir / settings_file_name).reason;
  return r;
}

Startup_settings read_startup_settings(const std::filesystem::path& dir, Net_file_rule net_rule) {
  Startup_settings s;
  Settings_file_read settings = read_settings_file(dir);
  s.ini = std::move(settings.ini);
  s.ini_error = std::move(settings.error);
  s.start = load_start_settings(s.ini);
  // Net_file_rule::always gets past this test, so the file is then read even with NetCfg off.
  if (net_rule == Net_file_rule::as_settings_say && !s.start.app.net_cfg) {
    s.net = Net_file_read::not_read;
    return s;
  }
  // A load that fails leaves the configuration as it was: empty here.
  Load_result net = s.config.load(dir / net_file_name);
  if (net.state == Load_result::State::not_understood)
    s.net = Net_file_read::not_understood;
  else if (net.state == Load_result::State::unreadable)
    s.net = Net_file_read::unreadable;
  s.net_error = std::move(net.reason);
  return s;
}

Graph_config_read read_graph_config(const std::filesystem::path& dir, Data_store& store,
                                    On_damage on_damage,
                                    std::chrono::system_clock::time_point now) {
  Graph_config_read r;
  const std::filesystem::path file = dir / graph_file_name;
  r.load = load_graph_file(file, store);
  if (!r.load.damaged()) return r;
  if (on_damage == On_damage::leave) {
    r.keep_file = true;
    return r;
  }
  r.log_line = "graph configuration damaged: " + file.string();
  // The log line begun above is completed on either path. A failed move is not passed on:
  // keep_file tells the caller not to write over the damaged file.
  try {
    r.moved_to = move_aside(file, now);
    r.log_line += ", moved aside to " + r.moved_to.filename().string();
  } catch (const File_error& e) {
    r.keep_file = true;
    r.move_error = e.what();
    r.log_line += ", kept (" + r.move_error + ")";
  }
  return r;
}

}  // namespace Ksv
