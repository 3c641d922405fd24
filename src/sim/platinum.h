#pragma once
// The Callendar-Van Dusen curve of a platinum resistance thermometer (IEC 60751 form):
//   R(T) = Ro (1 + A T + B T^2 + C (T - 100) T^3), the C term below 0 degC only.

namespace Sim {

struct Cvd_coeffs {
  double ro = 1000.0;
  double a = 3.9083e-3;
  double b = -5.775e-7;
  double c = -4.183e-12;
};

double cvd_resistance(const Cvd_coeffs& k, double t);
// The temperature whose resistance is `r`, by Newton steps from the linear estimate. False when
// the coefficients give no usable answer (zero slope, no convergence, far outside -250..1000).
bool cvd_temperature(const Cvd_coeffs& k, double r, double& t);

}  // namespace Sim
