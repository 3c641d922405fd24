#pragma once
// Checking the rows of the network configuration dialog and building a configuration from them.

#include <cstddef>
#include <string>
#include <vector>

#include "core/netconfig/net_config.h"

namespace Ksv {

struct Grid_row {
  std::u16string address;      // as typed
  std::u16string description;  // as typed, kept untrimmed
};

enum Grid_result : int { grid_ok = 0, grid_duplicate = 1, grid_invalid = 2 };

struct Grid_check {
  int result = grid_ok;
  std::size_t row = 0;  // index into the rows of the first failing one; 0 when valid
};

// Rebuilds `working` from the rows in order: rows with an empty address are skipped, the others
// must hold a hexadecimal address (trimmed of U+0000..U+0020) not used by an earlier row. Stops at
// the first failing row; `working` then holds the rows before it.
Grid_check validate_grid(const std::vector<Grid_row>& rows, Net_config& working);

// The failure message of a check ("" when valid).
std::u16string grid_message(int result);

}  // namespace Ksv
