#pragma once
// The graph data file (.ngd, lgc.txt): ASCII, CR LF, one block per graph: a header line
// "(00001a 1) ff0000 1" and one "x y" line per point, numbers with 6 significant digits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "core/data/data_series.h"
#include "core/fileio/progress.h"
#include "core/fileio/save_result.h"

namespace Ksv {

// The file text of every graph of the store, in store order.
std::string write_graph_data(const Data_store& store);

// Reads graph blocks into the store. Returns true for the good state (read to the end with no
// rejected block) and false for the failed state; graphs read before a rejected block stay.
// Each block's points are appended as they come and put in time order once at its end (equal
// times keep their file order), with room reserved from the block's line count. `progress`
// hears the bytes read of the text; when it cancels, the result is false and the store holds
// what was read until then (each line in time order).
bool read_graph_data(std::string_view text, Data_store& store, const Progress& progress = {});

// Streams the store's file into place atomically, telling `progress` the lines written. Cancelled
// or failed (with the reason): the old file stays whole, no temporary is left.
Save_result save_graph_file(const std::filesystem::path& path, const Data_store& store,
                            const Progress& progress = {});

struct Graph_load_result {
  bool opened = false;     // the file exists and could be opened
  bool good = false;       // read_graph_data's state; false when cancelled
  bool cancelled = false;  // the progress cancelled the read
  bool blank = false;      // not good because the text held nothing but white space
  // Read and not understood (as opposed to missing, blank or cancelled): a file that must not
  // be written over from what could be read of it.
  bool damaged() const { return opened && !good && !cancelled && !blank; }
  // Why the file could not be opened or read to its end (empty for a missing file, a good
  // read, a cancelled or a damaged one): the system's reason.
  std::string reason;
};
// The same rules over a stream from its position to its end, read twice in blocks of `block`
// bytes (the line count of each block first), never held whole (a field longer than 1 MiB is
// damage, so a line of any length costs a bounded window); progress hears the bytes of the
// file, the first pass taking the first half. A read error leaves the result not good.
Graph_load_result read_graph_stream(std::istream& in, Data_store& store,
                                    const Progress& progress = {},
                                    std::size_t block = std::size_t{1} << 20);
Graph_load_result load_graph_file(const std::filesystem::path& path, Data_store& store,
                                  const Progress& progress = {});

// The 6-significant-digit general form ("%g"), locale-free.
std::string format_general6(double value);

}  // namespace Ksv
