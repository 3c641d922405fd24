/*
 * Writes a table with one column per graph and one row per point index, so a row joins the k-th
 * points of the graphs whatever their times. write_export fills one buffer and calls flush between
 * rows once it is large enough. export_text sets a limit that is never reached and keeps the whole
 * text, while save_export_file writes the pieces to a counted file.
 */
#include "core/data/export_file.h"

#include <algorithm>
#include <charconv>

#include "core/fileio/atomic_file.h"
#include "core/fileio/progress.h"

namespace Ksv {
namespace {

void append_right(std::string& out, const char* first, const char* last, std::size_t width) {
  const auto len = static_cast<std::size_t>(last - first);
  // Longer text is written uncut. The test also keeps the unsigned subtraction from wrapping.
  if (len < width) out.append(width - len, ' ');
  out.append(first, last);
}

constexpr std::size_t piece_bytes = 1 << 16;

int row_count(const Data_store& store) {
  int rows = 0;
  for (const auto& g : store) rows = std::max(rows, g->count());
  return rows;
}

// The export text, handed to `flush` whenever it passes `piece` bytes.
template <class Flush>
void write_export(const Data_store& store, std::string& out, std::size_t piece, Flush&& flush) {
  // A store without graphs gives empty text, without even a header line.
  if (store.size() == 0) return;
  for (const auto& g : store) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, g->id().address, 16);
    append_right(out, buf, res.ptr, 8);
    out += g->id().value_number == 1 ? "-R\t" : "-T\t";
  }
  out += "\r\n";
  // "%10.2f" without the locale: to_chars in fixed form with 2 decimals gives printf's digits.
  char buf[400];  // the widest double in fixed form, 309 digits and ".00"
  const int rows = row_count(store);
  for (int k = 0; k < rows; ++k) {
    for (const auto& g : store) {
      if (k < g->count()) {
        const auto res =
            std::to_chars(buf, buf + sizeof buf, g->line().y(k), std::chars_format::fixed, 2);
        append_right(out, buf, res.ptr, 10);
      } else {
        // Ten characters, as wide as a padded value, so the columns of shorter graphs stay
        // aligned.
        out += "      ----";
      }
      out.push_back('\t');
    }
    out += "\r\n";
    // flush has to empty the buffer, or the same rows would be handed over again.
    if (out.size() >= piece) flush(out);
  }
}

}  // namespace

std::string export_text(const Data_store& store) {
  std::string out;
  write_export(store, out, std::string::npos, [](std::string&) {});
  return out;
}

Save_result save_export_file(const std::filesystem::path& path, const Data_store& store,
                             const Progress& progress) {
  // Mirrors write_export: no lines without graphs, else the header and the rows.
  const std::uint64_t lines =
      store.size() == 0 ? 0 : 1 + static_cast<std::uint64_t>(row_count(store));
  return save_result_of([&] {
    return write_counted(path, lines, progress, [&](Counted_file& file) {
      std::string out;
      out.reserve(piece_bytes + 512);
      const auto flush = [&file](std::string& text) { file.write_piece(text); };
      write_export(store, out, piece_bytes, flush);
      // Writes the rest that stayed below piece_bytes.
      flush(out);
    });
  });
}

}  // namespace Ksv
