/*
 * Ties each export format's name, suffix and dialog filter to the function that writes it, and
 * looks formats up by suffix or name. The small adapters give the writers one signature and pass
 * on just the parts of the source each one takes.
 */
#include "export/export_formats.h"

#include <array>
#include <string>

#include "core/data/csv_export.h"
#include "core/data/export_file.h"
#include "core/journal/recording_file.h"
#include "export/xlsx_export.h"

namespace Ksv {
namespace {

using Path = std::filesystem::path;

Save_result old_form(const Path& f, const Export_source& s, const Progress& p) {
  return save_export_file(f, s.store, p);
}
Save_result csv(const Path& f, const Export_source& s, const Progress& p) {
  return save_csv_file(f, s.store, s.config, p);
}
Save_result xlsx(const Path& f, const Export_source& s, const Progress& p) {
  return save_xlsx_file(f, s.store, s.config, p);
}
Save_result recording(const Path& f, const Export_source& s, const Progress& p) {
  return save_recording_file(f, s.store, s.config, s.events, p);
}

// The order matters: the first entry is also the fallback of export_format_for. Lookups return
// pointers into this table, which stay good while the program runs.
const std::array<Export_format, 5> formats{{
    {"xls", "xls", "Файлы Excel (*.xls)", true, true, old_form},
    {"txt", "txt", "Текстовые файлы (*.txt)", true, true, old_form},
    {"csv", "csv", "Файлы CSV (*.csv)", false, true, csv},
    {"xlsx", "xlsx", "Книги Excel (*.xlsx)", false, true, xlsx},
    {"ksvrec", "ksvrec", "Записи без потерь (*.ksvrec)", false, false, recording},
}};

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::span<const Export_format> export_formats() { return formats; }

// The extension comes with its dot, so a size below 2 means no suffix or a bare dot; "A.XLSX" is
// looked up as "xlsx".
const Export_format* export_format_of_suffix(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext.size() < 2) return nullptr;
  const std::string suffix = lower_ascii(ext.substr(1));
  for (const Export_format& f : formats)
    if (f.suffix == suffix) return &f;
  return nullptr;
}

const Export_format& export_format_for(const std::filesystem::path& file) {
  const Export_format* f = export_format_of_suffix(file);
  return f != nullptr ? *f : formats[0];
}

// Unlike the suffix lookup, this one is case-sensitive.
const Export_format* export_format_named(std::string_view name) {
  for (const Export_format& f : formats)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace Ksv
