#include "core/data/graph_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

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

// Where the reader's bytes come from when they do not come as one text: a stream read in
// blocks.
class Block_source {
 public:
  explicit Block_source(std::istream& in) : in_(in) {}
  // Up to n bytes; 0 at the end. A read error is an end too, told by failed().
  std::size_t read(char* to, std::size_t n) {
    if (!in_) return 0;
    in_.read(to, static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in_.gcount());
  }
  bool failed() const { return in_.bad(); }

 private:
  std::istream& in_;
};

// The longest field read from a stream (1 MiB): the window of text a read holds at most.
constexpr std::size_t max_field = std::size_t{1} << 20;

// A cursor over the file text with the extraction rules of a text stream: white space is
// skipped before each field, and a failed field reports whether it met the end of the text.
// The text is either held whole or read in blocks; a block is refilled so that a field never
// straddles its end: a field ends at white space, so the cursor only moves into a field when
// some white space (or the end of the text) follows it in the block.
class Reader {
 public:
  explicit Reader(std::string_view text)
      : origin_(text.data()), p_(origin_), end_(origin_ + text.size()), space_(end_), eof_(true) {}
  Reader(Block_source& source, std::size_t block)
      : source_(&source), buf_(std::max<std::size_t>(block, 1)) {
    origin_ = p_ = end_ = space_ = buf_.data();
  }

  bool at_end_after_space() {
    skip_space();
    return p_ == end_ && !too_long_;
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

  // A field too long to be a number ends the text; it is no end of the file (at_end() false).
  bool at_end() const { return p_ == end_ && eof_ && !too_long_; }
  bool too_long() const { return too_long_; }
  // Bytes of the text taken so far.
  std::uint64_t offset() const { return taken_ + static_cast<std::uint64_t>(p_ - origin_); }

 private:
  static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  // Leaves the cursor at a field whose end lies in the block, or at the end of the text.
  void skip_space() {
    for (;;) {
      while (p_ != end_ && is_space(*p_)) ++p_;
      if (eof_ || (p_ != end_ && p_ < space_)) return;
      refill();
    }
  }

  void refill() {
    const auto keep = static_cast<std::size_t>(end_ - p_);
    taken_ += static_cast<std::uint64_t>(p_ - buf_.data());
    std::memmove(buf_.data(), p_, keep);
    if (keep == buf_.size()) {
      // One field longer than a block: the block grows, but never past max_field, so that a
      // line of any length costs a bounded window of text. No number is that long: damage.
      if (buf_.size() >= max_field) {
        too_long_ = true;
        eof_ = true;
        origin_ = p_ = end_ = space_ = buf_.data();
        return;
      }
      buf_.resize(std::min(buf_.size() * 2, max_field));
    }
    const std::size_t got = source_->read(buf_.data() + keep, buf_.size() - keep);
    if (got == 0) eof_ = true;
    origin_ = p_ = buf_.data();
    end_ = p_ + keep + got;
    space_ = end_;
    if (!eof_) {
      // The last white space of the block: fields before it end inside the block.
      while (space_ != p_ && !is_space(space_[-1])) --space_;
      if (space_ != p_) --space_;
    }
  }

  Block_source* source_ = nullptr;
  std::vector<char> buf_;
  const char* origin_;  // where offset() counts from: the text, or the block after taken_
  const char* p_;
  const char* end_;
  const char* space_;  // the last white space in the block, or end_ at the end of the text
  bool eof_ = false;
  bool too_long_ = false;
  std::uint64_t taken_ = 0;  // bytes before the block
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

namespace {

// Line breaks between one "(" and the next: about the points of each block (its header line
// included), known before the block is read, so that its line gets its room at once.
class Block_lines {
 public:
  void feed(const char* p, const char* end) {
    for (;;) {
      const auto* open =
          static_cast<const char*>(std::memchr(p, '(', static_cast<std::size_t>(end - p)));
      const char* stop = open ? open : end;
      current_ += static_cast<std::uint64_t>(std::count(p, stop, '\n'));
      if (!open) return;
      if (started_) counts_.push_back(current_);
      started_ = true;
      current_ = 0;
      p = open + 1;
    }
  }
  void finish() {
    if (started_) counts_.push_back(current_);
    started_ = false;
  }
  std::uint64_t lines(std::size_t block) const {
    return block < counts_.size() ? counts_[block] : 0;
  }

 private:
  std::vector<std::uint64_t> counts_;
  std::uint64_t current_ = 0;
  bool started_ = false;
};

enum class Read_state { good, failed, cancelled, blank };

constexpr const char* read_error = "read error";

// Points between two progress reports.
constexpr unsigned report_points = 16384;

// The reading rules over any reader. Progress hears done_before + offset / share of total.
Read_state read_blocks(Reader& in, Data_store& store, const Block_lines& lines,
                       const Progress& progress, std::uint64_t done_before, unsigned share,
                       std::uint64_t total) {
  unsigned since_report = 0;
  if (in.at_end_after_space()) {
    // As a rejected first header does: the unlinked graph that would take the block goes.
    store.remove(Series_id{});
    return Read_state::blank;
  }
  for (std::size_t block = 0;; ++block) {
    // The block goes into the unlinked graph, made here unless one is already there.
    store.add(Series_id{});
    const Data_ptr graph = store.find(Series_id{});
    Header h;
    if (!read_header(in, h)) {
      store.remove(Series_id{});
      return Read_state::failed;
    }
    graph->clear();
    graph->set_id(h.id);
    graph->set_color(h.color);
    graph->set_visible(h.visible);
    graph->begin_read(static_cast<std::size_t>(lines.lines(block)));
    double x = 0.0, y = 0.0;
    while (in.get_double(x) && in.get_double(y)) {
      graph->read_point(x, y);
      if (progress && ++since_report == report_points) {
        since_report = 0;
        if (!progress(done_before + in.offset() / share, total)) {
          graph->end_read();
          return Read_state::cancelled;
        }
      }
    }
    graph->end_read();
    if (in.at_end_after_space()) return Read_state::good;
  }
}

}  // namespace

bool read_graph_data(std::string_view text, Data_store& store, const Progress& progress) {
  Block_lines lines;
  lines.feed(text.data(), text.data() + text.size());
  lines.finish();
  Reader in(text);
  return read_blocks(in, store, lines, progress, 0, 1, text.size()) == Read_state::good;
}

Graph_load_result read_graph_stream(std::istream& in, Data_store& store, const Progress& progress,
                                    std::size_t block) {
  Graph_load_result result;
  result.opened = true;
  const auto origin = in.tellg();
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  in.seekg(origin);
  const std::uint64_t size =
      origin >= 0 && end >= origin ? static_cast<std::uint64_t>(end - origin) : 0;
  // Two passes: the line breaks of each block first, then the blocks into their lines.
  Block_lines lines;
  {
    std::vector<char> buf(std::max<std::size_t>(block, 1));
    std::uint64_t done = 0;
    Block_source source(in);
    while (const std::size_t got = source.read(buf.data(), buf.size())) {
      lines.feed(buf.data(), buf.data() + got);
      done += got;
      // The bytes of the file as progress hears them: the first pass the first half.
      if (progress && !progress(std::min(done, size) / 2, size)) {
        result.cancelled = true;
        return result;
      }
    }
    lines.finish();
    if (source.failed()) {
      result.reason = read_error;
      return result;
    }
  }
  in.clear();
  in.seekg(origin);
  Block_source source(in);
  Reader reader(source, block);
  const Read_state state = read_blocks(reader, store, lines, progress, size / 2, 2, size);
  result.cancelled = state == Read_state::cancelled;
  // A read error mid-way is no good read of a shorter file.
  result.good = state == Read_state::good && !source.failed();
  result.blank = state == Read_state::blank && !source.failed();
  if (source.failed()) result.reason = read_error;
  return result;
}

Save_result save_graph_file(const std::filesystem::path& path, const Data_store& store,
                            const Progress& progress) {
  return save_result_of([&] {
    return write_counted(
        path, store.size() + point_count(store), progress, [&](Counted_file& file) {
          std::string out;
          out.reserve(piece_bytes + 64);
          const auto flush = [&file](std::string& text) { file.write_piece(text); };
          write_blocks(store, out, piece_bytes, flush);
          flush(out);
        });
  });
}

Graph_load_result load_graph_file(const std::filesystem::path& path, Data_store& store,
                                  const Progress& progress) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  Graph_load_result none;
  if (std::filesystem::is_directory(path, ec)) {
    none.reason = std::system_category().message(EISDIR);
    return none;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    none.reason = std::system_category().message(errno != 0 ? errno : EACCES);
    return none;
  }
  return read_graph_stream(in, store, progress);
}

}  // namespace Ksv
