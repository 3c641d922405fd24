#pragma once
// The export formats, in one table: the window's export dialog and ksvmon-export both choose the
// writer here, by the chosen file name's suffix or by name. A new format is one entry.

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"
#include "core/fileio/save_result.h"
#include "core/journal/recording_file.h"

class Net_config;

namespace Ksv {

// What an export writes: the graphs, the network configuration's descriptions, and the
// recording's events where the format keeps them.
struct Export_source {
  const Data_store& store;
  const Net_config& config;
  std::vector<Recording_event> events;
};

// Writes the source into place atomically, telling `progress` how far it is. Cancelled or
// failed (with the reason): the old file stays whole.
using Export_writer = Save_result (*)(const std::filesystem::path& file,
                                      const Export_source& source, const Progress& progress);

struct Export_format {
  std::string_view name;    // ksvmon-export --format NAME
  std::string_view suffix;  // the file name's ending, without the dot, in lower case
  std::string_view filter;  // the file dialog's filter entry, UTF-8
  // The lab's old tab-separated form: in the dialog the default suffix is the one set before it
  // shows, whichever of these entries is chosen.
  bool old_form;
  // Offered by the export dialog; the recording file has "Сохранить" instead.
  bool in_export_dialog;
  Export_writer write;
};

// In the export dialog's order; the first two are the old form's ".xls" and ".txt".
std::span<const Export_format> export_formats();
// The format of a file name's suffix (in any case), or nullptr.
const Export_format* export_format_of_suffix(const std::filesystem::path& file);
// What the export dialog writes to a chosen name: the format of its suffix, the old form for
// any other name.
const Export_format& export_format_for(const std::filesystem::path& file);
const Export_format* export_format_named(std::string_view name);

}  // namespace Ksv
