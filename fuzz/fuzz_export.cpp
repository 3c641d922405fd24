// The export file of a store read from any graph data text: one header line and one line per
// point index of the longest graph, every field as printf writes it in the C locale.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/data/export_file.h"
#include "core/data/graph_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  In_memory_chart chart;
  Data_store store(chart, {});
  Ksv::read_graph_data(text, store);
  const std::string out = Ksv::export_text(store);
  if (store.size() == 0) {
    FUZZ_CHECK(out.empty());
    return 0;
  }

  int rows = 0;
  for (const auto& g : store) rows = std::max(rows, g->count());
  std::string expected;
  char buf[512];
  for (const auto& g : store) {
    std::snprintf(buf, sizeof buf, "%8x-%c\t", g->id().address,
                  g->id().value_number == 1 ? 'R' : 'T');
    expected += buf;
  }
  expected += "\r\n";
  for (int k = 0; k < rows; ++k) {
    for (const auto& g : store) {
      if (k < g->count()) {
        std::snprintf(buf, sizeof buf, "%10.2f\t", g->y(k));
        expected += buf;
      } else {
        expected += "      ----\t";
      }
    }
    expected += "\r\n";
  }
  FUZZ_CHECK(static_cast<int>(std::count(out.begin(), out.end(), '\n')) == rows + 1);
  FUZZ_CHECK(out == expected);
  return 0;
}
