#pragma once
// ksvmon-export: a journal recording or a graph data file written as the program's CSV export,
// without the program. Core only, so it runs where no desktop is.

#include <iosfwd>
#include <string>
#include <vector>

namespace Export_tool {

// Exit statuses, as the manual page lists them.
enum Status : int {
  ok = 0,
  usage = 2,          // arguments not understood
  missing_input = 3,  // an input file that does not exist or cannot be read
  damaged_input =
      4,  // not a journal, a damaged journal or graph file, a configuration not understood
  no_recording = 5,   // the recording asked for (or any) is not in the journal
  output_failed = 6,  // the CSV file could not be written
};

// Runs the tool on its arguments (without the program name): messages to `err`, the list and
// the help to `out`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Export_tool
