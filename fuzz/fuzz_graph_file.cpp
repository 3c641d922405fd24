// The graph data file reader on any text, and the write/read round trip of what it read.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/data/graph_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  In_memory_chart chart;
  Data_store store(chart, {});
  const bool good = Ksv::read_graph_data(text, store);
  if (size == 0) FUZZ_CHECK(!good && store.size() == 0);

  // An unlinked graph can only be the last one: a further block would have gone into it.
  unsigned index = 0;
  for (const auto& g : store) {
    FUZZ_CHECK(g->id().value_number >= 0 && g->id().value_number <= 2);
    if (g->id().empty()) FUZZ_CHECK(index + 1 == store.size());
    ++index;
  }

  // What was read, written and read again is the same store to 6 significant digits, and the
  // second writing gives the same bytes.
  const std::string file = Ksv::write_graph_data(store);
  In_memory_chart chart2;
  Data_store store2(chart2, {});
  const bool good2 = Ksv::read_graph_data(file, store2);
  FUZZ_CHECK(good2 == (store.size() > 0));
  FUZZ_CHECK(store2.size() == store.size());
  for (unsigned i = 0; i < store.size(); ++i) {
    const Data_series& a = *store.at(i);
    const Data_series& b = *store2.at(i);
    FUZZ_CHECK(a.id() == b.id());
    FUZZ_CHECK(a.color() == b.color());
    FUZZ_CHECK(a.visible() == b.visible());
    FUZZ_CHECK(a.count() == b.count());
    for (int k = 0; k < a.count(); ++k) {
      FUZZ_CHECK(Ksv::format_general6(a.x(k)) == Ksv::format_general6(b.x(k)));
      FUZZ_CHECK(Ksv::format_general6(a.y(k)) == Ksv::format_general6(b.y(k)));
    }
  }
  FUZZ_CHECK(Ksv::write_graph_data(store2) == file);
  return 0;
}
