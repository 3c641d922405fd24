/*
 * Formats the linked graphs of a store as CSV text, one row per point, and hands it out in pieces
 * to a sink. write_csv does the formatting; csv_text gathers its pieces in a string and
 * save_csv_file passes them to a counted file, so both yield the same bytes. The columns that stay
 * constant within a graph are built once, then Point_merge names the graph and point index of the
 * next row. The exported_ functions return the number a reader gets from the matching append_
 * text, so the two of a pair must change together.
 */
#include "core/data/csv_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/data/point_merge.h"
#include "core/fileio/atomic_file.h"
#include "core/fileio/progress.h"
#include "core/netconfig/net_config.h"
#include "core/text/text.h"

namespace Ksv {
namespace {

constexpr std::size_t chunk_bytes = 1 << 16;

// Whole milliseconds of X, when X is finite and its milliseconds fit a double's integers.
std::optional<std::int64_t> elapsed_ms(double x_days) {
  const double ms = x_days * 86400000.0;
  // The limit lies just below 2^53 (about 9.007e15), so llround cannot overflow and the whole
  // milliseconds convert back to a double exactly.
  if (!std::isfinite(ms) || std::fabs(ms) >= 9.0e15) return std::nullopt;
  return std::llround(ms);
}

void append_shortest(std::string& out, double v) {
  char num[64];
  out.append(num, std::to_chars(num, num + sizeof num, v).ptr);
}

}  // namespace

void append_value_text(std::string& out, double value) {
  char num[64];
  const float f = static_cast<float>(value);
  // NaN compares unequal and takes the double's form; a float's -0, inf and nan read back alike.
  if (static_cast<double>(f) == value)
    out.append(num, std::to_chars(num, num + sizeof num, f).ptr);
  else
    out.append(num, std::to_chars(num, num + sizeof num, value).ptr);
}

double exported_value(double value) {
  std::string text;
  append_value_text(text, value);
  // from_chars leaves its target alone on failure, so the fallback is the value itself.
  double back = value;
  std::from_chars(text.data(), text.data() + text.size(), back);
  return back;
}

void append_elapsed_seconds(std::string& out, double x_days) {
  const std::optional<std::int64_t> ms = elapsed_ms(x_days);
  if (!ms) return append_shortest(out, x_days * 86400.0);
  // Negating is free of overflow because elapsed_ms keeps the magnitude below 9.0e15.
  std::uint64_t m = static_cast<std::uint64_t>(*ms < 0 ? -*ms : *ms);
  // The sign is written apart because the whole seconds can be 0: -500 ms must give "-0.5", and 0
  // alone would lose the minus.
  if (*ms < 0) out += '-';
  out += std::to_string(m / 1000);
  unsigned frac = static_cast<unsigned>(m % 1000);
  if (frac == 0) return;
  char digits[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
  // Trailing zeros are dropped: 50 ms gives the digits "050" and then ".05". The loop needs no
  // lower bound, since frac is not 0 here and some digit stops it.
  std::size_t n = 3;
  while (digits[n - 1] == '0') --n;
  out += '.';
  out.append(digits, n);
}

double exported_elapsed_seconds(double x_days) {
  const std::optional<std::int64_t> ms = elapsed_ms(x_days);
  // Takes the same branch as append_elapsed_seconds: rounded milliseconds where they exist, else
  // the plain product.
  return ms ? static_cast<double>(*ms) / 1000.0 : x_days * 86400.0;
}

std::string formula_safe(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    // Appended, not "'" + string: GCC 12 warns falsely (-Wrestrict) on that at -O3.
    std::string guarded;
    guarded.reserve(text.size() + 1);
    guarded += '\'';
    guarded += text;
    return guarded;
  }
  return std::string(text);
}

// The guard goes on before quoting so that it lands inside the quotes: =a,b becomes "'=a,b".
std::string csv_text_field(std::string_view text) { return csv_field(formula_safe(text)); }

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void write_csv(const Data_store& store, const Net_config& config, const Byte_sink& sink) {
  const std::vector<const Data_series*> graphs = linked_graphs(store);
  // ",ADDRESS,K,description," between elapsed_s and value, per graph.
  std::vector<std::string> middles;
  // middles runs parallel to graphs, so the k that merge.next gives indexes both.
  for (const Data_series* g : graphs) {
    const Series_id id = g->id();
    std::string middle = ",";
    middle += u16_to_utf8(hex8(id.address));
    middle += id.value_number == 1 ? ",R," : ",T,";
    middle += csv_text_field(description_utf8(config, id.address));
    middle += ',';
    middles.push_back(std::move(middle));
  }
  const std::int32_t offset = store.utc_offset_min().value_or(0);

  std::string out;
  out.reserve(chunk_bytes + 512);
  out += csv_header;
  Point_merge merge(graphs);
  std::size_t k = 0;
  int i = 0;
  while (merge.next(k, i)) {
    const Data_series& g = *graphs[k];
    // Without a wall-clock time the field stays empty, but its comma is still written, which keeps
    // the columns in place.
    if (const auto utc = g.utc_ms(i)) append_iso_time(out, *utc, offset);
    out += ',';
    append_elapsed_seconds(out, g.x(i));
    out += middles[k];
    append_value_text(out, g.y(i));
    out += "\r\n";
    // Tested after a whole row, so a piece ends at a row's end and may be somewhat longer than
    // chunk_bytes.
    if (out.size() >= chunk_bytes) {
      sink(out);
      // The buffer is reused, so a sink must use or copy the bytes before it returns.
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

std::string csv_text(const Data_store& store, const Net_config& config) {
  std::string text;
  write_csv(store, config, [&](std::string_view bytes) { text.append(bytes); });
  return text;
}

Save_result save_csv_file(const std::filesystem::path& path, const Data_store& store,
                          const Net_config& config, const Progress& progress) {
  const std::uint64_t lines = 1 + linked_point_count(store);
  return save_result_of([&] {
    return write_counted(path, lines, progress, [&](Counted_file& file) {
      write_csv(store, config, [&file](std::string_view bytes) { file.write(bytes); });
    });
  });
}

bool is_csv_file_name(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  // Setting bit 0x20 maps an upper-case ASCII letter to its lower-case form. A file named just
  // ".csv" has no extension by the rules of std::filesystem and gives false.
  return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 's' &&
         (ext[3] | 0x20) == 'v';
}

}  // namespace Ksv
