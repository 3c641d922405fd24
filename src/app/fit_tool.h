#pragma once
// ksvmon-fit: Callendar-Van Dusen coefficients fitted to calibration points from a CSV file, as
// the parameters dialog fits them. Core only.

#include <iosfwd>
#include <string>
#include <vector>

namespace Fit_tool {

// Exit statuses, as the manual page lists them.
enum Status : int {
  ok = 0,
  usage = 2,       // arguments not understood
  unreadable = 3,  // the input missing, unreadable, or a row that is not two numbers
  no_fit = 4,      // too few or degenerate points: the fit refused them
};

// Runs the tool on its arguments (without the program name); `in` is read for the input "-".
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace Fit_tool
