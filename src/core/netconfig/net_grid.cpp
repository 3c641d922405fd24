/*
 * Turns the dialog's typed rows into a Net_config, relying on Net_config::add to spot repeats, and
 * gives the text for a failed check's code.
 */
#include "core/netconfig/net_grid.h"

#include "core/text/numbers.h"
#include "core/text/text.h"

namespace Ksv {

Grid_check validate_grid(const std::vector<Grid_row>& rows, Net_config& working) {
  working.clear();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].address.empty()) continue;
    std::uint32_t address = 0;
    if (!str_to_uint(trim_controls(rows[r].address), address, 16)) return {grid_invalid, r};
    // Compared as numbers: 1F and 0000001F count as the same address.
    if (working.add(address, rows[r].description) != 0) return {grid_duplicate, r};
  }
  return {};
}

std::u16string grid_message(int result) {
  switch (result) {
    case grid_duplicate:
      return u"Дублирование адресов не допускается";
    case grid_invalid:
      return u"Неверный сетевой адрес";
    default:
      return {};
  }
}

}  // namespace Ksv
