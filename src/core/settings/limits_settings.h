#pragma once
// [Limits] of ksvmon.ini: per graph "(00001a 2)=low;high" (the alarm level, as always), and
// beside it, only where they differ from the defaults, "(00001a 2) warning=low;high",
// "(00001a 2) hold=<seconds>", "(00001a 2) hysteresis=<value>" and
// "(00001a 2) stability=<window minutes>;<largest sd>;<largest drift>" (an empty field: not
// judged). A program that knows only the first form skips the others and keeps them.

#include "core/data/graph_limits.h"
#include "core/stats/stability.h"

class Ini_file;

// Reads every well-formed entry; other lines of the section are left alone. A key beside a
// graph without its plain entry still counts (a warning level alone).
void read_limits(const Ini_file& ini, Graph_limits& limits, Stability_watch& stability);
// Replaces the well-formed entries by those of `limits` and `stability` (lines the program
// cannot read stay).
void write_limits(Ini_file& ini, const Graph_limits& limits, const Stability_watch& stability);

namespace Ksv {
// "10;0.001;" and back; false (and `out` untouched) unless a window of 1 to 1440 minutes and
// bounds that are empty or not negative.
std::string format_stability(const Stability_config& c);
bool parse_stability(std::string_view text, Stability_config& out);
}  // namespace Ksv
