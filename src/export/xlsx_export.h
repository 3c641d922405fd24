#pragma once
// The spreadsheet export (.xlsx, Office Open XML), written by libxlsxwriter in its constant
// memory mode: each row goes to disk as it is finished, so a recording of millions of points
// costs no more memory than a short one. Three sheets:
//   "Точки"   the tidy form of the CSV export: time, elapsed_s, address, value_kind,
//             description, value; the time a date-time cell in the recording's local time
//             (format dd.mm.yyyy hh:mm:ss.000), numbers as numbers, address and description as
//             text;
//   "Таблица" one row per poll cycle (a new row starts when a graph already has a value in the
//             row), time and elapsed_s of its first point, one column per graph headed
//             "0000001A R (описание)";
//   "Сводка"  per graph: n, first and last time, min, max, mean, SD (sample).
// A sheet holds at most 1,048,576 rows: the points of a longer recording go on in "Точки (2)",
// "Точки (3)" …, each with the header row. The numbers are those a reader of the CSV export
// gets (csv_export.h: exported_value, exported_elapsed_seconds); they are written with 16
// significant digits, the library's form, whatever the process's locale (a reply's
// single-precision value needs at most 9). A value no spreadsheet number holds (NaN, ±inf, beyond
// ±9.99999999999999E+307) is a text cell with the CSV's text.

#include <filesystem>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"
#include "core/fileio/save_result.h"

class Net_config;

namespace Ksv {

// Writes the file into place atomically, telling `progress` the rows written. Cancelled or
// failed (with the reason): the old file stays whole, no temporary file is left.
Save_result save_xlsx_file(const std::filesystem::path& path, const Data_store& store,
                           const Net_config& config, const Progress& progress = {});

// The spreadsheet serial date-time (days since 1899-12-30) of a UTC time shown at an offset.
double spreadsheet_time(std::int64_t utc_ms, std::int32_t utc_offset_min);

}  // namespace Ksv
