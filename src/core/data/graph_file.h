#pragma once
// The graph data file (.ngd, lgc.txt): ASCII, CR LF, one block per graph: a header line
// "(00001a 1) ff0000 1" and one "x y" line per point, numbers with 6 significant digits.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/data_series.h"

namespace Ksv {

// The file text of every graph of the store, in store order.
std::string write_graph_data(const Data_store& store);

// Reads graph blocks into the store. Returns true for the good state (read to the end with no
// rejected block) and false for the failed state; graphs read before a rejected block stay.
bool read_graph_data(std::string_view text, Data_store& store);

// Writes the store's file atomically; throws File_error.
void save_graph_file(const std::filesystem::path& path, const Data_store& store);

struct Graph_load_result {
  bool opened = false;  // the file exists and could be read
  bool good = false;    // read_graph_data's state
};
Graph_load_result load_graph_file(const std::filesystem::path& path, Data_store& store);

// The 6-significant-digit general form ("%g"), locale-free.
std::string format_general6(double value);

}  // namespace Ksv
