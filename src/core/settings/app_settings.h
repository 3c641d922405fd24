#pragma once
// The start-up settings of ksvmon.ini and the keys written back at close.

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/ini_file.h"
#include "core/settings/remote_settings.h"

struct App_settings {
  bool net_cfg = true;
  bool graph_cfg = true;
  bool adapter = true;
  bool log = false;
  bool export2txt = true;
  bool service = false;
  std::uint32_t polling_time = 1;
  std::u16string ro1;
  std::u16string ro2;
  std::int32_t net_nodes = 10;
  // [App] Resume: a recording cut off by a lost adapter starts again when it comes back.
  bool resume = true;
  // [App] AutoRecord: record as soon as an adapter is connected after start-up, restoring an
  // unsaved recording of the journal without asking.
  bool auto_record = false;
  // [Alarms] Command: the program run for every alarm event (no shell; empty: none); Notify: a
  // desktop notification; Sound: a beep. The notification and the sound are the window's only.
  std::string alarm_command;
  bool alarm_notify = true;
  bool alarm_sound = false;
  // [App] LogMaxMiB: log.txt is rotated to log.bak while running once it passes this size.
  std::int32_t log_max_mib = 64;
  // [Remote]: the remote view and the metrics file.
  Remote_settings remote;
};

struct Timing_settings {
  std::int32_t timeout = 250;
  std::int32_t waiting = 300;
};

struct Net_params {
  std::int32_t pass = 0;  // no built-in password: [Net] pass, default 0
  std::int32_t broadcast = -1;
  std::int32_t update = 600;
};

struct Form_settings {
  bool maximized = false;
  std::int32_t width = 800;
  std::int32_t height = 600;
  std::int32_t left = 0;
  std::int32_t top = 0;
};

struct Chart_settings {
  double max_y = 2000;
  std::int32_t raxis = 0;  // clamped to 0..9 when read
  std::int32_t frame = 1;  // 0..4; any other value reads as the default 1
  bool clock = false;      // [Chart] Clock: the time axis shows the time of day
  bool t_axis = false;     // [Chart] TAxis: T graphs on a left axis of their own
  bool legend = true;      // [Chart] Legend: the legend of the shown graphs under the chart
  // [Chart] ListColumns: the graph list's column widths as the user dragged them ("32,100,...");
  // empty: the list's own widths. [Chart] ListWidth: the splitter's room for the list; 0: its own.
  std::vector<std::int32_t> list_columns;
  std::int32_t list_width = 0;
  // [Chart] StateColumns: the column widths of "Состояние" as dragged; empty: fitted to contents.
  std::vector<std::int32_t> state_columns;
};

// "32,100,48": widths of 1..4000 pixels; anything else gives none (the defaults).
std::vector<std::int32_t> parse_widths(const std::u16string& text);
std::u16string widths_text(const std::vector<std::int32_t>& widths);

// [Journal]: how much of the past the journal keeps (read only; the open recording is always
// kept whole).
struct Journal_settings {
  std::int32_t keep_recordings = 10;  // KeepRecordings: closed recordings kept
  std::int32_t max_mib = 2048;        // MaxMiB: the oldest closed ones go beyond this size
  // Sync: each commit on the disk (fsync) before the next. 0 leaves the writing to the system:
  // a crash of the program still loses nothing, a power cut may lose the last seconds.
  bool sync = true;
};

// Everything the main window reads from ksvmon.ini at start-up.
struct Start_settings {
  Form_settings form;
  App_settings app;
  Timing_settings timing;
  Net_params net_params;
  std::vector<std::u16string> product_names;  // [Adapters] A1, A2, ... up to the first absent
  std::u16string last_adapter = u"none";
  std::u16string last_dir;  // [PrevSettings] Dir: where the file dialogs start; empty: not yet
  Chart_settings chart;
  Journal_settings journal;
};

Start_settings load_start_settings(const Ini_file& ini);

// What the main window writes at close.
struct Close_settings {
  // NetCfg, GraphCfg, Adapter, Log, Export2txt, Polling_time, Resume, AutoRecord; [Alarms]
  // Command, Notify and Sound once they differ from the defaults or are in the file.
  App_settings app;
  Form_settings form;           // maximized and the geometry at this moment
  std::u16string ro1, ro2;      // the texts of the parameters dialog's reference fields
  bool connected = false;       // LastAdapter is written only while connected
  std::u16string adapter_name;  // display name of the connected adapter
  std::u16string last_dir;      // the folder of the last file chosen; written when not empty
  Chart_settings chart;         // MaxY written as max_y + 0.5 truncated toward zero
};

void store_close_settings(Ini_file& ini, const Close_settings& s);
