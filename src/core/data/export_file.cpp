#include "core/data/export_file.h"

#include <algorithm>
#include <charconv>

#include "core/fileio/atomic_file.h"

namespace Ksv {
namespace {

void append_right(std::string& out, const char* first, const char* last, std::size_t width) {
  const auto len = static_cast<std::size_t>(last - first);
  if (len < width) out.append(width - len, ' ');
  out.append(first, last);
}

}  // namespace

std::string export_text(const Data_store& store) {
  std::string out;
  if (store.size() == 0) return out;
  int rows = 0;
  for (const auto& g : store) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, g->id().address, 16);
    append_right(out, buf, res.ptr, 8);
    out += g->id().value_number == 1 ? "-R\t" : "-T\t";
    rows = std::max(rows, g->count());
  }
  out += "\r\n";
  // "%10.2f" without the locale: to_chars in fixed form with 2 decimals gives printf's digits.
  char buf[400];  // the widest double in fixed form, 309 digits and ".00"
  for (int k = 0; k < rows; ++k) {
    for (const auto& g : store) {
      if (k < g->count()) {
        const auto res =
            std::to_chars(buf, buf + sizeof buf, g->line().y(k), std::chars_format::fixed, 2);
        append_right(out, buf, res.ptr, 10);
      } else {
        out += "      ----";
      }
      out.push_back('\t');
    }
    out += "\r\n";
  }
  return out;
}

void save_export_file(const std::filesystem::path& path, const Data_store& store) {
  write_file_atomic(path, export_text(store));
}

}  // namespace Ksv
