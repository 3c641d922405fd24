#pragma once
// The export file (.txt or .xls, same text): a header line of "%8x-R"/"-T" fields, then one
// line per point index with "%10.2f" values or "----", every field followed by a tab, CR LF.

#include <filesystem>
#include <string>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"
#include "core/fileio/save_result.h"

namespace Ksv {

std::string export_text(const Data_store& store);
// Streams the export file into place atomically, telling `progress` the lines written.
// Cancelled or failed (with the reason): the old file stays whole, no temporary is left.
Save_result save_export_file(const std::filesystem::path& path, const Data_store& store,
                             const Progress& progress = {});

}  // namespace Ksv
