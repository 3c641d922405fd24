#pragma once
// Linear least squares for the calibration fits: min |A x - y| by a column-pivoting Householder QR
// of A with its columns scaled to unit length, so that terms of very different size (1, t, t^2,
// t^4) weigh alike in the factorisation. Small systems only (a few unknowns, tens of points).

#include <cstddef>
#include <vector>

namespace Ksv {

struct Lsq_solution {
  std::vector<double> x;  // the k unknowns
  // Covariance of x (k x k, row-major) from the residuals' variance, s^2 (A^T A)^-1 with
  // s^2 = rss / (n - k); empty when n == k, where the residuals say nothing about the noise.
  std::vector<double> covariance;
  double rss = 0;  // sum of squared residuals
  // 2-norm condition number of A as given, not of the scaled A: the caller chooses the units in
  // which it measures how well the points pin the unknowns down.
  double condition = 0;
  int rank = 0;  // numerical rank of the scaled A
};

// `a` is n x k, row-major; y has n entries; n >= k >= 1.
Lsq_solution solve_least_squares(const std::vector<double>& a, const std::vector<double>& y,
                                 std::size_t k);

}  // namespace Ksv
