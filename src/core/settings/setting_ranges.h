#pragma once
// The range of every number the program takes from a file. One table for the settings reader,
// the settings dialog and the README: a value outside its range reads as the nearest bound
// (Frame: as its default), so no setting can ask for a giant window, grid or allocation.

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct Int_range {
  std::int64_t min;
  std::int64_t max;

  constexpr bool contains(std::int64_t v) const { return v >= min && v <= max; }
  constexpr std::int64_t clamp(std::int64_t v) const { return std::clamp(v, min, max); }
};

struct Real_range {
  double min;
  double max;

  constexpr bool contains(double v) const { return v >= min && v <= max; }
};

namespace Ksv::Ranges {

// [Form]: pixels. The window is also kept inside the available screen when it is shown.
inline constexpr Int_range form_width{200, 16384};
inline constexpr Int_range form_height{150, 16384};
inline constexpr Int_range form_left{-16384, 16384};
inline constexpr Int_range form_top{-16384, 16384};
// [App] Polling_time, seconds (taken as unsigned: -1 reads as the upper bound). A day at most,
// so the period in milliseconds never wraps.
inline constexpr Int_range polling_time{0, 86400};
// [App] Net_nodes: rows of the network configuration dialog.
inline constexpr Int_range net_nodes{1, 1000};
// [App] LogMaxMiB: the running size limit of log.txt, in MiB.
inline constexpr Int_range log_max_mib{1, 65536};
// [App] NetCfg, GraphCfg, Adapter, Log, Export2txt, Service, Resume, AutoRecord are switches:
// 0 is off, any other integer on, so they need no range.
// [Timing] timeout and waiting, milliseconds (the link raises values below 100 to 100).
inline constexpr Int_range timeout{0, 60000};
inline constexpr Int_range waiting{0, 60000};
// [Timing] update, milliseconds: the shortest polling period of the whole network.
inline constexpr Int_range update{0, 3600000};
// [Net] pass and broadcast: any 32-bit pattern (shown as 8 hexadecimal digits).
inline constexpr Int_range pass{INT32_MIN, INT32_MAX};
inline constexpr Int_range broadcast{INT32_MIN, INT32_MAX};
// [Chart] MaxY: half-height of the value axis at scale position 0.
inline constexpr Int_range max_y{1, 1000000};
// [Chart] RAxis: scale position; Frame: index of the time frame.
inline constexpr Int_range raxis{0, 9};
inline constexpr Int_range list_width{0, 4000};  // [Chart] ListWidth, pixels; 0: the natural width
inline constexpr Int_range frame{0, 4};
// [Limits]: a graph's lower and upper limit, in the graph's own unit (Ohm or degrees Celsius);
// an entry outside is not read, and the dialog refuses it.
inline constexpr Real_range limit{-1e9, 1e9};
// [Limits] hold: seconds a value stays beyond a level before it counts (a day at most).
inline constexpr Real_range hold_s{0, 86400};
// [Limits] stability: the window in minutes (a day at most).
inline constexpr Real_range stability_window_min{1, 1440};
// [Journal] KeepRecordings: closed recordings kept; MaxMiB: the journal's size in MiB beyond
// which the oldest closed recordings go.
inline constexpr Int_range keep_recordings{0, 10000};
inline constexpr Int_range journal_max_mib{16, 1048576};
// [Adapters] A1 … A64: product names read at most.
inline constexpr std::size_t max_adapters = 64;

// Files read whole: a larger one is refused like an unreadable one (and not overwritten).
inline constexpr std::uintmax_t max_settings_file = 1u << 20;    // ksvmon.ini, 1 MiB
inline constexpr std::uintmax_t max_net_config_file = 4u << 20;  // lnc.txt, .ncf, 4 MiB

}  // namespace Ksv::Ranges
