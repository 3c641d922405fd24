#pragma once
// [Limits] of ksvmon.ini: one key per graph with limits, "(00001a 2)=low;high".

#include "core/data/graph_limits.h"

class Ini_file;

// Reads every well-formed entry; other lines of the section are left alone.
void read_limits(const Ini_file& ini, Graph_limits& limits);
// Replaces the well-formed entries by those of `limits` (lines the program cannot read stay).
void write_limits(Ini_file& ini, const Graph_limits& limits);
