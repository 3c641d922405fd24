#pragma once
// Settings of the simulated thermometer network, the [Simulator] section of ksvmon.ini
// (docs/simulator.md lists the keys).

#include <cstdint>
#include <string>
#include <vector>

class Ini_file;

// Per-request probabilities (0..1) of the failures a real network shows, for demos and soak
// tests. At most one fault hits a request; they are tried in the order below.
struct Sim_faults {
  double unplug = 0;                // the adapter drops off the bus instead of answering
  double silence = 0;               // no reply at all
  double garbage = 0;               // a line of noise instead of the reply
  double reset = 0;                 // a reset report instead of the answer
  double status_error = 0;          // the reply carries `error_status` and no data
  std::uint32_t reset_bits = 0x01;  // data token of those reset reports; 0: a random cause
  std::uint8_t error_status = 2;    // adc_error
  unsigned replug_ms = 3000;        // the unplugged adapter comes back after this; 0: never
};

struct Sim_config {
  bool enabled = false;
  std::u16string product = u"KSV Simulator";
  std::u16string serial = u"SIM0001";
  std::vector<std::uint32_t> addresses{0x01, 0x02, 0x03, 0x04};
  std::uint32_t password = 0;
  std::uint32_t seed = 1;
  unsigned reply_delay_ms = 20;
  double temperature = 20.0;      // degC around which the first thermometer drifts
  double step = 1.5;              // degC by which each further thermometer sits warmer
  double ro = 1000.0;             // ohm at 0 degC of every sensor (Pt1000; 100 for a Pt100)
  double noise = 0.002;           // degC, standard deviation of the reading noise
  double split_rate = 0.3;        // a reply comes in two input reports
  double apply_reset_rate = 0.3;  // request 05 answered with a soft-reset report
  // Written coefficients (08, 09) are stored as value * (1 + coeff_error): a thermometer whose
  // memory does not keep what it was sent, for the check after a write. 0: stored as sent.
  double coeff_error = 0;
  Sim_faults faults;
};

// Reads [Simulator]; absent or unreadable keys keep the defaults above.
Sim_config read_sim_config(const Ini_file& ini);
