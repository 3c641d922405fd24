#pragma once
// Every heap allocation of the benchmark process counted: malloc and its kin are replaced (for
// Qt's containers, libstdc++'s operator new and everything else alike) and forward to glibc,
// adding up the usable size of each live block. Memory that glibc maps directly is counted as
// well as the rest, so a figure is the same whether a benchmark runs alone or after others.

#include <cstddef>

namespace Alloc_count {

// Bytes in live heap blocks now.
std::size_t live();
// The largest live() since the last reset_peak().
std::size_t peak();
void reset_peak();

}  // namespace Alloc_count
