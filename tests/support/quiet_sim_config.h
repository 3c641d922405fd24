#pragma once
// A simulated network that answers plainly: two thermometers, a known password, no split
// replies, no soft resets after request 05, no noise. Shared by the simulator and dialog tests.

#include <cstdint>

#include "sim/sim_config.h"

inline Sim_config quiet_sim_config(std::uint32_t seed) {
  Sim_config c;
  c.addresses = {0x1A, 0x2B};
  c.password = 0x1234;
  c.split_rate = 0;
  c.apply_reset_rate = 0;
  c.noise = 0;
  c.seed = seed;
  return c;
}
