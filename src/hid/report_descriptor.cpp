/*
 * Walks the descriptor's bytes once, item by item, and turns them into the longest input and
 * output report lengths. Global items change a running state that later main items read, so the
 * order of items matters; Input and Output items add their bits to a sum kept per report id. Only
 * after the last item are the sums rounded up to bytes and compared. Truncated or absurd data ends
 * the walk with nothing, not with a partial result.
 */
#include "hid/report_descriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct Globals {
  std::uint32_t report_size = 0;  // bits
  std::uint32_t report_count = 0;
  std::uint32_t report_id = 0;
};

struct Bits {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
};

// The largest report a HID device can have (the report length is 16-bit on every platform).
constexpr std::uint64_t max_report_bits = 8ull * 0xFFFF;

}  // namespace

std::optional<Report_lengths> parse_report_descriptor(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) return std::nullopt;
  Globals g;
  std::vector<Globals> stack;
  std::map<std::uint32_t, Bits> reports;
  bool numbered = false;

  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t prefix = data[i++];
    if (prefix == 0xFE) {  // long item: size, tag, data; no long items are defined
      if (i + 2 > size) return std::nullopt;
      const std::size_t n = data[i];
      i += 2;
      if (i + n > size) return std::nullopt;
      i += n;
      continue;
    }
    static constexpr std::size_t sizes[] = {0, 1, 2, 4};
    // The two low bits code the data size, and code 3 means four bytes. Prefix 0x75 with data 0x08
    // gives n = 1, type 1 and tag 7, so report_size becomes 8.
    const std::size_t n = sizes[prefix & 0x03];
    if (i + n > size) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < n; ++k) value |= static_cast<std::uint32_t>(data[i + k]) << (8 * k);
    i += n;
    const unsigned type = (prefix >> 2) & 0x03;
    const unsigned tag = prefix >> 4;

    if (type == 1) {  // global
      switch (tag) {
        case 7:
          g.report_size = value;
          break;
        case 8:
          if (value == 0 || value > 0xFF) return std::nullopt;
          g.report_id = value;
          numbered = true;
          break;
        case 9:
          g.report_count = value;
          break;
        case 10:
          // Push saves the report id along with size and count, so Pop brings the earlier id back;
          // `numbered` is outside and stays set.
          stack.push_back(g);
          break;
        case 11:
          if (stack.empty()) return std::nullopt;
          g = stack.back();
          stack.pop_back();
          break;
        default:
          break;
      }
    } else if (type == 0 && (tag == 8 || tag == 9)) {  // Input, Output
      const std::uint64_t bits = static_cast<std::uint64_t>(g.report_size) * g.report_count;
      Bits& r = reports[g.report_id];
      std::uint64_t& sum = tag == 8 ? r.input : r.output;
      // Cannot wrap: the old sum is at most 524280 and a product of two 32-bit values is at least
      // that far below 2^64.
      sum += bits;
      if (sum > max_report_bits) return std::nullopt;
    }
  }

  Report_lengths out;
  out.numbered = numbered;
  for (const auto& [id, bits] : reports) {
    // hidapi's buffers start with the report id byte, 0 for unnumbered reports.
    if (bits.input) out.input = std::max<std::size_t>(out.input, (bits.input + 7) / 8 + 1);
    if (bits.output) out.output = std::max<std::size_t>(out.output, (bits.output + 7) / 8 + 1);
  }
  return out;
}
