#include "core/data/graph_file.h"

#include <charconv>
#include <system_error>

#include "core/fileio/atomic_file.h"
#include "core/fileio/progress.h"

namespace Ksv {
namespace {

void append_hex(std::string& out, std::uint32_t value, int min_width) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
  for (int pad = min_width - static_cast<int>(res.ptr - buf); pad > 0; --pad) out.push_back('0');
  out.append(buf, res.ptr);
}

void append_int(std::string& out, long long value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

// printf's "%g": to_chars gives the same digits and exponent form as printf in the C locale.
void append_general6(std::string& out, double value) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  out.append(buf, res.ptr);
}

// A cursor over the file text with the extraction rules of a text stream: white space is
// skipped before each field, and a failed field reports whether it met the end of the text.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool at_end_after_space() {
    skip_space();
    return p_ == end_;
  }

  bool get_char(char& c) {
    skip_space();
    if (p_ == end_) return false;
    c = *p_++;
    return true;
  }

  bool get_hex(std::uint32_t& value) {
    skip_space();
    const char* q = p_;
    if (end_ - q > 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && is_hex(q[2])) q += 2;
    std::uint32_t v = 0;
    const auto res = std::from_chars(q, end_, v, 16);
    if (res.ec != std::errc() || res.ptr == q) return false;
    p_ = res.ptr;
    value = v;
    return true;
  }

  bool get_int(long long& value) {
    skip_space();
    const char* q = p_;
    if (q != end_ && *q == '+' && ++q != end_ && *q == '-') return false;
    long long v = 0;
    const auto res = std::from_chars(q, end_, v, 10);
    if (res.ec != std::errc() || res.ptr == q) return false;
    p_ = res.ptr;
    value = v;
    return true;
  }

  // A decimal number: optional sign, digits with an optional fraction, optional exponent.
  // Fails at a character that cannot start one, which stays unread, and at the end of the
  // text, also inside a number that was started there ("3.5 -", "1e"): at_end() then tells.
  // The characters of a malformed number are taken, as a text stream takes them.
  bool get_double(double& value) {
    skip_space();
    const char* q = p_;
    bool negative = false;
    if (q != end_ && (*q == '+' || *q == '-')) negative = *q++ == '-';
    const char* digits = q;
    std::size_t mantissa = 0;
    while (q != end_ && is_digit(*q)) ++q, ++mantissa;
    if (q != end_ && *q == '.') {
      ++q;
      while (q != end_ && is_digit(*q)) ++q, ++mantissa;
    }
    bool complete = mantissa > 0;
    if (complete && q != end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q != end_ && (*q == '+' || *q == '-')) ++q;
      std::size_t exponent = 0;
      while (q != end_ && is_digit(*q)) ++q, ++exponent;
      complete = exponent > 0;
    }
    if (!complete) {
      if (q != p_) p_ = q;  // nothing of a number: the character stays unread
      return false;
    }
    double v = 0.0;
    const auto res = std::from_chars(digits, q, v, std::chars_format::general);
    // Out of the range of a double is as unreadable as any other damage.
    if (res.ec != std::errc() || res.ptr != q) return false;
    p_ = q;
    value = negative ? -v : v;
    return true;
  }

  bool at_end() const { return p_ == end_; }
  std::size_t offset(std::string_view text) const {
    return static_cast<std::size_t>(p_ - text.data());
  }

 private:
  static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  void skip_space() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }

  const char* p_;
  const char* end_;
};

struct Header {
  Series_id id;
  std::uint32_t color = 0;
  bool visible = true;
};

bool read_header(Reader& in, Header& h) {
  char open = 0, close = 0;
  std::uint32_t address = 0, color = 0;
  long long number = 0, visible = 0;
  if (!in.get_char(open) || open != '(') return false;
  if (!in.get_hex(address) || !in.get_int(number)) return false;
  if (!in.get_char(close) || close != ')') return false;
  if (!in.get_hex(color) || !in.get_int(visible)) return false;
  if (visible != 0 && visible != 1) return false;
  h.id = {address, number >= 0 && number <= 2 ? static_cast<std::int32_t>(number) : 0};
  h.color = color;
  h.visible = visible == 1;
  return true;
}

}  // namespace

std::string format_general6(double value) {
  std::string out;
  append_general6(out, value);
  return out;
}

namespace {

constexpr std::size_t piece_bytes = 1 << 16;

// The blocks of every graph, handed to `flush` whenever the text passes `piece` bytes.
template <class Flush>
void write_blocks(const Data_store& store, std::string& out, std::size_t piece, Flush&& flush) {
  for (const auto& g : store) {
    out.push_back('(');
    append_hex(out, g->id().address, 6);
    out.push_back(' ');
    append_int(out, g->id().value_number);
    out += ") ";
    append_hex(out, g->color(), 1);
    out += g->visible() ? " 1\r\n" : " 0\r\n";
    const Chart_line& line = g->line();
    const int n = line.count();
    for (int i = 0; i < n; ++i) {
      append_general6(out, line.x(i));
      out.push_back(' ');
      append_general6(out, line.y(i));
      out += "\r\n";
      if (out.size() >= piece) flush(out);
    }
  }
}

std::uint64_t point_count(const Data_store& store) {
  std::uint64_t points = 0;
  for (const auto& g : store) points += static_cast<std::uint64_t>(g->count());
  return points;
}

}  // namespace

std::string write_graph_data(const Data_store& store) {
  std::string out;
  out.reserve(store.size() * 24 + point_count(store) * 26);
  write_blocks(store, out, std::string::npos, [](std::string&) {});
  return out;
}

bool read_graph_data(std::string_view text, Data_store& store, const Progress& progress) {
  Reader in(text);
  unsigned since_report = 0;
  for (;;) {
    // The block goes into the unlinked graph, made here unless one is already there.
    store.add(Series_id{});
    const Data_ptr graph = store.find(Series_id{});
    Header h;
    if (!read_header(in, h)) {
      store.remove(Series_id{});
      return false;
    }
    graph->clear();
    graph->set_id(h.id);
    graph->set_color(h.color);
    graph->set_visible(h.visible);
    double x = 0.0, y = 0.0;
    while (in.get_double(x) && in.get_double(y)) {
      graph->add_point(x, y);
      if (progress && ++since_report == 16384) {
        since_report = 0;
        if (!progress(in.offset(text), text.size())) return false;
      }
    }
    if (in.at_end_after_space()) return true;
  }
}

bool save_graph_file(const std::filesystem::path& path, const Data_store& store,
                     const Progress& progress) {
  try {
    Counted_file file(path, store.size() + point_count(store), progress);
    std::string out;
    out.reserve(piece_bytes + 64);
    const auto flush = [&](std::string& text) {
      file.write(text);
      text.clear();
    };
    write_blocks(store, out, piece_bytes, flush);
    flush(out);
    file.commit();
  } catch (const Cancelled&) {
    return false;
  }
  return true;
}

Graph_load_result load_graph_file(const std::filesystem::path& path, Data_store& store,
                                  const Progress& progress) {
  Graph_load_result result;
  std::string bytes;
  try {
    if (!read_file(path, bytes)) return result;
  } catch (const File_error&) {
    return result;
  }
  result.opened = true;
  Progress asked;
  if (progress)
    asked = [&](std::uint64_t done, std::uint64_t total) {
      result.cancelled = !progress(done, total);
      return !result.cancelled;
    };
  result.good = read_graph_data(bytes, store, asked) && !result.cancelled;
  return result;
}

}  // namespace Ksv
