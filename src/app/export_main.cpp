// The entry of ksvmon-export.

#include <iostream>
#include <string>
#include <vector>

#include "app/export_tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // With argc 0 both ends are argv and the list is empty; otherwise the program's name is skipped.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Export_tool::run(args, std::cout, std::cerr);
}
