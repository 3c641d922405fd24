/*
 * Solves a small linear system in the least-squares sense. The columns are scaled to unit length
 * and factorised by pivoting QR, the solution is scaled back, and the residuals and covariance are
 * then taken in the caller's units. Input of the wrong shape returns the default result, so an
 * empty x is the sign of failure.
 */
#include "core/calibration/least_squares.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

namespace Ksv {

namespace {

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

double condition_of(const Matrix& m) {
  const Eigen::JacobiSVD<Matrix> svd(m);
  const auto& s = svd.singularValues();
  if (s.size() == 0) return std::numeric_limits<double>::infinity();
  const double smallest = s(s.size() - 1);
  return smallest > 0 ? s(0) / smallest : std::numeric_limits<double>::infinity();
}

}  // namespace

Lsq_solution solve_least_squares(const std::vector<double>& a, const std::vector<double>& y,
                                 std::size_t k) {
  Lsq_solution out;
  const std::size_t n = y.size();
  if (k == 0 || n < k || a.size() != n * k) return out;
  const Eigen::Map<const Matrix> am(a.data(), static_cast<Eigen::Index>(n),
                                    static_cast<Eigen::Index>(k));
  const Eigen::Map<const Eigen::VectorXd> ym(y.data(), static_cast<Eigen::Index>(n));

  Eigen::VectorXd scale(static_cast<Eigen::Index>(k));
  for (Eigen::Index j = 0; j < scale.size(); ++j) {
    const double norm = am.col(j).norm();
    // A zero column keeps scale 1 to avoid dividing by zero; it then lowers the rank and is
    // refused below.
    scale(j) = norm > 0 ? 1.0 / norm : 1.0;
  }
  const Matrix scaled = am * scale.asDiagonal();
  out.condition = condition_of(am);

  const Eigen::ColPivHouseholderQR<Matrix> qr(scaled);
  out.rank = static_cast<int>(qr.rank());
  // Condition and rank are already filled in here, so a refused system still reports them.
  if (out.rank < static_cast<int>(k)) return out;
  const Eigen::VectorXd z = qr.solve(ym);
  const Eigen::VectorXd x = scale.asDiagonal() * z;
  out.x.assign(x.data(), x.data() + x.size());
  out.rss = (am * x - ym).squaredNorm();

  if (n > k) {
    // (Z^T Z)^-1 = P R^-1 R^-T P^T for Z P = Q R; then undo the column scaling.
    const auto kk = static_cast<Eigen::Index>(k);
    const Matrix r = qr.matrixR().topLeftCorner(kk, kk).template triangularView<Eigen::Upper>();
    const Matrix r_inv = r.template triangularView<Eigen::Upper>().solve(Matrix::Identity(kk, kk));
    // R belongs to the pivoted column order; the permutations bring rows and columns back to the
    // caller's order.
    const Matrix zz_inv =
        qr.colsPermutation() * (r_inv * r_inv.transpose()) * qr.colsPermutation().transpose();
    // With 5 points and 3 unknowns, s2 is rss / 2.
    const double s2 = out.rss / static_cast<double>(n - k);
    const Matrix cov = s2 * (scale.asDiagonal() * zz_inv * scale.asDiagonal());
    out.covariance.assign(cov.data(), cov.data() + cov.size());
  }
  return out;
}

}  // namespace Ksv
