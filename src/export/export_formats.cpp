#include "export/export_formats.h"

#include <array>
#include <string>

#include "core/data/csv_export.h"
#include "core/data/export_file.h"
#include "export/xlsx_export.h"

namespace Ksv {
namespace {

bool write_old_form(const std::filesystem::path& file, const Data_store& store, const Net_config&,
                    const Progress& progress) {
  return save_export_file(file, store, progress);
}

const std::array<Export_format, 4> formats{{
    {"xls", "xls", "Файлы Excel (*.xls)", true, write_old_form},
    {"txt", "txt", "Текстовые файлы (*.txt)", true, write_old_form},
    {"csv", "csv", "Файлы CSV (*.csv)", false, save_csv_file},
    {"xlsx", "xlsx", "Книги Excel (*.xlsx)", false, save_xlsx_file},
}};

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::span<const Export_format> export_formats() { return formats; }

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

const Export_format* export_format_named(std::string_view name) {
  for (const Export_format& f : formats)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace Ksv
