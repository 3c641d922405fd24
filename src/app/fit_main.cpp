// The entry of ksvmon-fit.

#include <iostream>
#include <string>
#include <vector>

#include "app/fit_tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // The program name is skipped; with argc 0 the range is empty instead of running backwards.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Fit_tool::run(args, std::cin, std::cout, std::cerr);
}
