// Writes DIR/locale.xlsx and DIR/locale.csv under the process locale ru_RU.UTF-8 (decimal
// comma), as the window does after Qt set the locale from the environment: the numbers must not
// follow it. An address of digits only and a description that looks like a formula, for the
// readers that would take them for a number and a formula. Exit 77 when that locale is not
// installed.

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/data/chart_line.h"
#include "core/data/csv_export.h"
#include "core/data/data_series.h"
#include "core/netconfig/net_config.h"
#include "export/xlsx_export.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) return 77;
  try {
    In_memory_chart chart;
    Data_store store(chart, {});
    store.add({0x100, 1});
    store.add({0x100, 2});
    Net_config config;
    config.add(0x100, u"=1+1");
    store.add_values(0x100, {105.8452f, -0.25f}, 0.0, {1798750790000, 180});
    store.add_values(0x100, {1000.0025f, 1e-5f}, 0.334 / 86400, {1798750790334, 180});
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const Ksv::Save_result& saved : {Ksv::save_xlsx_file(dir / "locale.xlsx", store, config),
                                          Ksv::save_csv_file(dir / "locale.csv", store, config)}) {
      if (!saved.saved) {
        std::fprintf(stderr, "xlsx_locale_sample: %s\n", saved.reason.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xlsx_locale_sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
