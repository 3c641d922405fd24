#pragma once
// ksvmon.ini lines as section -> key -> value, for checking what the program wrote.

#include <map>
#include <string>
#include <vector>

using Ini_map = std::map<std::string, std::map<std::string, std::string>>;

inline Ini_map ini_sections(const std::vector<std::string>& lines) {
  Ini_map out;
  std::string section;
  for (const std::string& line : lines) {
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      out[section];
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      out[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return out;
}
