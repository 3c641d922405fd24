#pragma once
// ksvmon.ini, lnc.txt and lgc.txt as a program reads them at start-up, with or without a window:
// what was read, what went wrong with the file's reason, and the log line of each trouble. What
// the user is shown of it (a box, a service message, an exit) is the caller's.

#include <chrono>
#include <filesystem>
#include <string>

#include "core/data/data_series.h"
#include "core/data/graph_file.h"
#include "core/netconfig/net_config.h"
#include "core/settings/app_settings.h"
#include "core/settings/ini_file.h"

namespace Ksv {

inline constexpr char settings_file_name[] = "ksvmon.ini";
inline constexpr char net_file_name[] = "lnc.txt";
inline constexpr char graph_file_name[] = "lgc.txt";

struct Settings_file_read {
  Ini_file ini;  // empty when ksvmon.ini is missing or cannot be read
  // Why ksvmon.ini exists and cannot be read ("<path>: <reason>"); empty otherwise.
  std::string error;
};
// ksvmon.ini in `dir` alone.
Settings_file_read read_settings_file(const std::filesystem::path& dir);

enum class Net_file_read {
  read,            // read, or missing (then the configuration is empty)
  not_read,        // [App] NetCfg is off: the configuration starts empty
  not_understood,  // its text is none the reader knows
  unreadable,      // it exists but cannot be read
};

struct Startup_settings {
  Ini_file ini;  // empty when ksvmon.ini is missing or cannot be read
  // Why ksvmon.ini exists and cannot be read ("<path>: <reason>"); empty otherwise. The
  // settings are then the defaults.
  std::string ini_error;
  Start_settings start;

  Net_config config;  // empty unless lnc.txt was read
  Net_file_read net = Net_file_read::read;
  std::string net_error;  // "<path>: <reason>" when not understood or unreadable
  // Not understood or unreadable: the file holds the user's thermometers, so it is kept, and not
  // written over at close unless the user sets a configuration.
  bool keep_net_file() const {
    return net == Net_file_read::not_understood || net == Net_file_read::unreadable;
  }
  // The log line of that trouble ("net configuration not understood, kept: …"); empty when none.
  std::string net_log_line() const;
};

enum class Net_file_rule {
  as_settings_say,  // [App] NetCfg decides, as in the window
  always,           // a recorder cannot go on without the thermometers
};

// ksvmon.ini (missing: the defaults), then lnc.txt in `dir`.
Startup_settings read_startup_settings(const std::filesystem::path& dir,
                                       Net_file_rule net_rule = Net_file_rule::as_settings_say);

enum class On_damage {
  move_aside,  // the window writes lgc.txt again at close from what could be read
  leave,       // a program that never writes it leaves it as it is
};

struct Graph_config_read {
  Graph_load_result load;  // the read of lgc.txt into the store
  // A damaged file moved aside: its new path; empty otherwise.
  std::filesystem::path moved_to;
  // Damaged and left where it is (not moved, or moving failed): not to be written over.
  bool keep_file = false;
  // Why a damaged file could not be moved aside; empty otherwise.
  std::string move_error;
  // "graph configuration damaged: <path>, moved aside to <name>" / ", kept (<reason>)"; empty
  // unless the file was moved aside or could not be.
  std::string log_line;
};

// lgc.txt in `dir` into `store`: the graphs read before a damaged block stay. A damaged file is
// moved aside to "lgc-<stamp>.txt" (local time of `now`) as `on_damage` says.
Graph_config_read read_graph_config(const std::filesystem::path& dir, Data_store& store,
                                    On_damage on_damage, std::chrono::system_clock::time_point now);

}  // namespace Ksv
