#pragma once
// The CSV export: one line per point of every linked graph, in time order (tidy form), with the
// point's wall-clock time and its value at full precision. UTF-8 without a byte-order mark,
// comma-separated, RFC 4180 quoting, CR LF, one header line:
//   time,elapsed_s,address,value_kind,description,value
// time: ISO 8601 with milliseconds and the recording's UTC offset, empty for a point without one;
// elapsed_s: X in seconds at the clock's millisecond resolution; address: eight upper-case hex
// digits (pandas users read it with dtype={"address": str}, or "00000100" becomes a number);
// value_kind: R or T; description: from the network configuration, with a leading ' where it
// would start a spreadsheet formula; value: see append_value_text. Numbers use "." whatever the
// locale. Hidden graphs are written, unlinked skipped.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"
#include "core/fileio/save_result.h"

class Net_config;

namespace Ksv {

inline constexpr std::string_view csv_header =
    "time,elapsed_s,address,value_kind,description,value\r\n";

// Receives the text in pieces of some tens of kilobytes, in order.
using Byte_sink = std::function<void(std::string_view bytes)>;

// Points of equal X keep the order of their graphs in the store. The times are shown in the
// store's recording offset (UTC when it has none).
void write_csv(const Data_store& store, const Net_config& config, const Byte_sink& sink);
std::string csv_text(const Data_store& store, const Net_config& config);
// Streams the file into place atomically, telling `progress` the lines written. Cancelled or
// failed (with the reason): the old file stays whole, no temporary is left.
Save_result save_csv_file(const std::filesystem::path& path, const Data_store& store,
                          const Net_config& config, const Progress& progress = {});

// The export form a chosen file name asks for: ".csv" in any case.
bool is_csv_file_name(const std::filesystem::path& path);
// One RFC 4180 field: quoted (inner quotes doubled) when it holds a comma, a quote, CR or LF.
std::string csv_field(std::string_view text);
// A field of free text: as csv_field, after a leading ' where the text begins with =, +, -, @,
// TAB or CR, which spreadsheets would take for a formula.
std::string csv_text_field(std::string_view text);
// Text a spreadsheet would run as a formula gets a leading '.
std::string formula_safe(std::string_view text);

// A value's text: replies are single-precision, so a double that is exactly a float is written
// as the shortest text that reads back to that float ("105.8452", not the float's 17-digit
// double); any other double as the shortest text that reads back to it.
void append_value_text(std::string& out, double value);
// The double a reader of that text gets.
double exported_value(double value);
// Record time X (days) in seconds at the clock's resolution, a millisecond: "0.334", "12", not
// the 0.3339999999999399 of days × 86400. Non-finite or absurdly large times as the double.
void append_elapsed_seconds(std::string& out, double x_days);
double exported_elapsed_seconds(double x_days);

}  // namespace Ksv
