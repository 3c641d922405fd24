/*
 * Computes resistance from temperature directly, and temperature from resistance by Newton steps
 * on that same function, so the two agree.
 */
#include "sim/platinum.h"

#include <cmath>

namespace Sim {

double cvd_resistance(const Cvd_coeffs& k, double t) {
  double f = 1.0 + k.a * t + k.b * t * t;
  if (t < 0) f += k.c * (t - 100.0) * t * t * t;
  return k.ro * f;
}

bool cvd_temperature(const Cvd_coeffs& k, double r, double& t) {
  if (!(k.ro > 0) || k.a == 0 || !std::isfinite(r)) return false;
  double x = (r / k.ro - 1.0) / k.a;
  for (int i = 0; i < 60; ++i) {
    double slope = k.ro * (k.a + 2.0 * k.b * x);
    // Derivative of C (x^4 - 100 x^3), the term cvd_resistance adds below zero.
    if (x < 0) slope += k.ro * k.c * (4.0 * x * x * x - 300.0 * x * x);
    if (slope == 0 || !std::isfinite(slope)) return false;
    const double step = (cvd_resistance(k, x) - r) / slope;
    x -= step;
    if (!std::isfinite(x) || std::fabs(x) > 1e4) return false;
    if (std::fabs(step) < 1e-9) {
      if (x < -250.0 || x > 1000.0) return false;
      // `t` is written only here, so a failed call leaves the caller's value.
      t = x;
      return true;
    }
  }
  return false;
}

}  // namespace Sim
