#pragma once
// What the parameters dialog takes from the start-up settings.

#include <cstdint>
#include <string>

#include "core/settings/app_settings.h"

struct Param_settings {
  std::int32_t broadcast = -1;  // [Net] broadcast: the address offered in edAddr
  std::int32_t pass = 0;        // [Net] pass: the password offered in edPassword
  Timing_settings timing;       // raw [Timing] timeout and waiting: the pacing interval
  bool service = false;         // [App] Service: taller dialog with the calibration panel
  std::u16string ro1, ro2;      // [Calc] Ro1, Ro2: the reference resistances
};
