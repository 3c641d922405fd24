#pragma once
// The graph data file (.ngd, lgc.txt): ASCII, CR LF, one block per graph: a header line
// "(00001a 1) ff0000 1" and one "x y" line per point, numbers with 6 significant digits.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"

namespace Ksv {

// The file text of every graph of the store, in store order.
std::string write_graph_data(const Data_store& store);

// Reads graph blocks into the store. Returns true for the good state (read to the end with no
// rejected block) and false for the failed state; graphs read before a rejected block stay.
// `progress` hears the bytes read of the text; when it cancels, the result is false and the
// store holds what was read until then.
bool read_graph_data(std::string_view text, Data_store& store, const Progress& progress = {});

// Streams the store's file into place atomically, telling `progress` the lines written; throws
// File_error. False when the progress cancelled: the old file stays whole, no temporary is left.
bool save_graph_file(const std::filesystem::path& path, const Data_store& store,
                     const Progress& progress = {});

struct Graph_load_result {
  bool opened = false;     // the file exists and could be read
  bool good = false;       // read_graph_data's state; false when cancelled
  bool cancelled = false;  // the progress cancelled the read
};
Graph_load_result load_graph_file(const std::filesystem::path& path, Data_store& store,
                                  const Progress& progress = {});

// The 6-significant-digit general form ("%g"), locale-free.
std::string format_general6(double value);

}  // namespace Ksv
