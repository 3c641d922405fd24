#pragma once
// What the real-file benchmarks share.

#include <cstdint>

#include "core/fileio/progress.h"

// The progress a file dialog gives the program: told after every piece, never cancelling; counts
// the calls, so that a benchmark can tell it took the path with progress.
struct Progress_seen {
  std::uint64_t calls = 0;
  Ksv::Progress progress() {
    return [this](std::uint64_t, std::uint64_t) {
      ++calls;
      return true;
    };
  }
};
