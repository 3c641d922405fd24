#pragma once
// The export file (.txt or .xls, same text): a header line of "%8x-R"/"-T" fields, then one
// line per point index with "%10.2f" values or "----", every field followed by a tab, CR LF.

#include <filesystem>
#include <string>

#include "core/data/data_series.h"

namespace Ksv {

std::string export_text(const Data_store& store);
// Writes the export file atomically; throws File_error.
void save_export_file(const std::filesystem::path& path, const Data_store& store);

}  // namespace Ksv
