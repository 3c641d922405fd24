/*
 * Writes a recording as a workbook of points, poll cycles and per-graph statistics. The book is
 * built in a temporary file and copied over the target only once it is closed without error, so a
 * cancel or failure before that leaves the target as it was. The three sheet writers run one after
 * another, sharing one Book and one Row_count, and index the graphs and their names by the same k.
 * Library errors become File_error; a cancel travels as Cancelled up to write_xlsx_file.
 */
#include "export/xlsx_export.h"

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/data/csv_export.h"
#include "core/data/point_merge.h"
#include "core/fileio/atomic_file.h"
#include "core/netconfig/net_config.h"
#include "core/stats/series_stats.h"
#include "core/text/text.h"

namespace Ksv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t progress_rows = 4096;
constexpr double max_number = 9.99999999999999e307;
constexpr const char* time_format = "dd.mm.yyyy hh:mm:ss.000";

// The library prints numbers with the C library's "%G", which follows LC_NUMERIC: under a
// decimal-comma locale it would write "105,8452" into the XML. The thread uses the C locale
// while the book is written.
class C_numbers {
 public:
  // uselocale changes the calling thread alone. If the locale cannot be made, the thread keeps its
  // own and the destructor has nothing to undo.
  C_numbers() : c_(newlocale(LC_ALL_MASK, "C", locale_t{})) {
    if (c_ != locale_t{}) old_ = uselocale(c_);
  }
  ~C_numbers() {
    if (c_ == locale_t{}) return;
    // The old locale goes back first: a locale must not be freed while the thread still uses it.
    uselocale(old_);
    freelocale(c_);
  }
  C_numbers(const C_numbers&) = delete;
  C_numbers& operator=(const C_numbers&) = delete;

 private:
  locale_t c_;
  locale_t old_ = LC_GLOBAL_LOCALE;
};

// The file the library writes, in the system's temporary folder; removed when done.
class Temp_book {
 public:
  Temp_book() {
    std::string pattern = (fs::temp_directory_path() / "ksvmon-xlsx-XXXXXX").string();
    // mkstemp creates the file and puts its real name into pattern; the descriptor is not needed,
    // since the library opens the file by name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw File_error(pattern + ": " + std::generic_category().message(errno));
    ::close(fd);
    path_ = pattern;
  }
  ~Temp_book() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, as a destructor must not.
    fs::remove(path_, ec);
  }
  Temp_book(const Temp_book&) = delete;
  Temp_book& operator=(const Temp_book&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Book {
 public:
  // The library writes to `file`; `target` serves the error messages, which so name the file the
  // user chose.
  Book(const std::string& file, const fs::path& target) : target_(target) {
    lxw_workbook_options options{};
    // In this mode a finished row is already on disk, so rows must be written from top to bottom
    // and cannot be returned to.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    book_ = workbook_new_opt(file.c_str(), &options);
    if (book_ == nullptr) fail("the spreadsheet could not be started");
    time_ = workbook_add_format(book_);
    format_set_num_format(time_, time_format);
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
  }
  // Frees a book given up by a cancel or an error; after close() there is nothing left to free.
  ~Book() {
    if (book_ != nullptr) lxw_workbook_free(book_);
  }
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  lxw_worksheet* add_sheet(const std::string& name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book_, name.c_str());
    if (sheet == nullptr) fail("sheet " + name + " not added");
    return sheet;
  }
  void close() {
    lxw_workbook* book = book_;
    // workbook_close frees the book even when it fails, so the pointer is cleared first; otherwise
    // the destructor would free it again.
    book_ = nullptr;
    check(workbook_close(book));
  }
  void check(lxw_error e) const {
    if (e != LXW_NO_ERROR) fail(lxw_strerror(e));
  }
  [[noreturn]] void fail(const std::string& why) const {
    throw File_error(target_.string() + ": " + why);
  }
  lxw_format* time() const { return time_; }
  lxw_format* header() const { return header_; }

 private:
  fs::path target_;
  lxw_workbook* book_ = nullptr;
  lxw_format* time_ = nullptr;
  lxw_format* header_ = nullptr;
};

// Counts the rows written for the progress; a cancel throws Cancelled.
class Row_count {
 public:
  Row_count(const Progress& progress, std::uint64_t total) : progress_(progress), total_(total) {}
  void add() {
    // The callback is asked once per 4096 rows, counted over all sheets together.
    if (++done_ % progress_rows == 0) tell();
  }
  void tell() const {
    if (progress_ && !progress_(std::min(done_, total_), total_)) throw Cancelled{};
  }

 private:
  const Progress& progress_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
};

struct Column {
  std::string title;
  double width;
  lxw_format* format;
};

// A sheet with a header row that goes on in "<name> (2)", "<name> (3)" … when it is full.
class Sheet {
 public:
  // Opens the first part at once, so a recording without points still gets a sheet with its
  // header. The book and the row counter must outlive the sheet.
  Sheet(Book& book, std::string name, std::vector<Column> columns, Row_count& rows)
      : book_(book), name_(std::move(name)), columns_(std::move(columns)), rows_(rows) {
    open();
  }
  // Moves to the next row, first calling it done.
  void next_row() {
    rows_.add();
    // Rows count from 0 and the header takes row 0, so each part holds up to 1,048,575 data rows.
    if (++row_ >= LXW_ROW_MAX) open();
  }
  // A spreadsheet number holds what Excel can: finite, at most 9.99999999999999E+307. Other
  // values (NaN, ±inf, the largest doubles) are written as the CSV's text instead of being lost.
  void number(lxw_col_t col, double v) {
    if (std::isfinite(v) && std::fabs(v) <= max_number) {
      book_.check(worksheet_write_number(sheet_, row_, col, v, nullptr));
      return;
    }
    std::string t;
    append_value_text(t, v);
    text(col, t);
  }
  void text(lxw_col_t col, const std::string& s) {
    // An empty text leaves the cell blank, as a missing time does below.
    if (!s.empty()) book_.check(worksheet_write_string(sheet_, row_, col, s.c_str(), nullptr));
  }
  void time(lxw_col_t col, std::optional<std::int64_t> utc_ms, std::int32_t offset) {
    if (utc_ms)
      book_.check(worksheet_write_number(sheet_, row_, col, spreadsheet_time(*utc_ms, offset),
                                         book_.time()));
  }

 private:
  // The header has to be written here, before any data row, because row 0 is out of reach once
  // later rows have begun.
  void open() {
    ++part_;
    sheet_ = book_.add_sheet(part_ == 1 ? name_ : name_ + " (" + std::to_string(part_) + ")");
    for (lxw_col_t c = 0; c < columns_.size(); ++c) {
      book_.check(worksheet_set_column(sheet_, c, c, columns_[c].width, columns_[c].format));
      book_.check(worksheet_write_string(sheet_, 0, c, columns_[c].title.c_str(), book_.header()));
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    row_ = 1;
  }

  Book& book_;
  std::string name_;
  std::vector<Column> columns_;
  Row_count& rows_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_row_t row_ = 1;
  int part_ = 0;
};

struct Graph_names {
  std::string address;      // "0000001A"
  std::string kind;         // "R" or "T"
  std::string description;  // UTF-8, may be empty
};

// Entry k describes graphs[k]. The texts are made once per graph, not again for each point.
std::vector<Graph_names> names_of(const std::vector<const Data_series*>& graphs,
                                  const Net_config& config) {
  std::vector<Graph_names> out;
  for (const Data_series* g : graphs) {
    const Series_id id = g->id();
    out.push_back({u16_to_utf8(hex8(id.address)), id.value_number == 1 ? "R" : "T",
                   description_utf8(config, id.address)});
  }
  return out;
}

void write_points(Book& book, Row_count& rows, const std::vector<const Data_series*>& graphs,
                  const std::vector<Graph_names>& names, std::int32_t offset) {
  Sheet sheet(book, "Точки",
              {{"time", 24, book.time()},
               {"elapsed_s", 12, nullptr},
               {"address", 10, nullptr},
               {"value_kind", 10, nullptr},
               {"description", 24, nullptr},
               {"value", 14, nullptr}},
              rows);
  Point_merge merge(graphs);
  std::size_t k = 0;
  int i = 0;
  // Each step sets k to the graph and i to the point within it, so the rows follow the merged
  // order of all graphs.
  while (merge.next(k, i)) {
    const Data_series& g = *graphs[k];
    sheet.time(0, g.utc_ms(i), offset);
    sheet.number(1, exported_elapsed_seconds(g.x(i)));
    sheet.text(2, names[k].address);
    sheet.text(3, names[k].kind);
    sheet.text(4, names[k].description);
    sheet.number(5, exported_value(g.y(i)));
    sheet.next_row();
  }
}

void write_table(Book& book, Row_count& rows, const std::vector<const Data_series*>& graphs,
                 const std::vector<Graph_names>& names, std::int32_t offset) {
  // Two columns are taken by the time and elapsed_s, which leaves 16,382 of the sheet's 16,384 for
  // graphs.
  if (graphs.size() + 2 > LXW_COL_MAX) book.fail("too many graphs for one sheet");
  std::vector<Column> columns{{"time", 24, book.time()}, {"elapsed_s", 12, nullptr}};
  for (const Graph_names& n : names) {
    std::string title = n.address + " " + n.kind;
    if (!n.description.empty()) title += " (" + n.description + ")";
    columns.push_back({std::move(title), 16, nullptr});
  }
  Sheet sheet(book, "Таблица", std::move(columns), rows);

  // The cycle's values are held until a graph comes round again, then written in column order.
  std::vector<std::optional<double>> cells(graphs.size());
  // True while the current row has its time cells but its values still wait in `cells`.
  bool open = false;
  const auto flush = [&] {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c]) sheet.number(static_cast<lxw_col_t>(c + 2), *cells[c]);
      // Cleared so that a graph silent in the next cycle leaves a blank cell there, not its old
      // value.
      cells[c].reset();
    }
    sheet.next_row();
    open = false;
  };
  Point_merge merge(graphs);
  std::size_t k = 0;
  int i = 0;
  while (merge.next(k, i)) {
    // For points A1 B1 A2, the first two share a row; A2 finds A's cell taken, so that row is
    // written and A2 starts the next. This must come before the time cells below, which go
    // straight into the current row.
    if (cells[k]) flush();
    const Data_series& g = *graphs[k];
    if (!open) {
      sheet.time(0, g.utc_ms(i), offset);
      sheet.number(1, exported_elapsed_seconds(g.x(i)));
      open = true;
    }
    cells[k] = exported_value(g.y(i));
  }
  // No later point pushes the last cycle out; with no points at all, nothing is pending.
  if (open) flush();
}

void write_summary(Book& book, Row_count& rows, const std::vector<const Data_series*>& graphs,
                   const std::vector<Graph_names>& names, std::int32_t offset) {
  Sheet sheet(book, "Сводка",
              {{"address", 10, nullptr},
               {"value_kind", 10, nullptr},
               {"description", 24, nullptr},
               {"n", 10, nullptr},
               {"first_time", 24, book.time()},
               {"last_time", 24, book.time()},
               {"min", 14, nullptr},
               {"max", 14, nullptr},
               {"mean", 18, nullptr},
               {"sd", 18, nullptr}},
              rows);
  for (std::size_t k = 0; k < graphs.size(); ++k) {
    const Series_stats s = series_stats(*graphs[k]);
    sheet.text(0, names[k].address);
    sheet.text(1, names[k].kind);
    sheet.text(2, names[k].description);
    sheet.number(3, static_cast<double>(s.n));
    // A graph without points shows n = 0 and blanks for the rest.
    if (s.n > 0) {
      sheet.time(4, s.first_utc_ms, offset);
      sheet.time(5, s.last_utc_ms, offset);
      sheet.number(6, exported_value(s.min));
      sheet.number(7, exported_value(s.max));
      // Mean and SD are written as computed, without the exported_value step that min and max
      // take.
      sheet.number(8, s.mean);
      sheet.number(9, s.sd);
    }
    sheet.next_row();
  }
}

}  // namespace

// With utc_ms 0 and an offset of 180 minutes, local_ms is 10,800,000, an eighth of a day:
// 25569.125, shown as 03:00 on 1 January 1970.
double spreadsheet_time(std::int64_t utc_ms, std::int32_t utc_offset_min) {
  // 1970-01-01 is day 25569 of the spreadsheet epoch (1899-12-30).
  const std::int64_t local_ms = utc_ms + std::int64_t{utc_offset_min} * 60000;
  return 25569.0 + static_cast<double>(local_ms) / 86400000.0;
}

namespace {

bool write_xlsx_file(const fs::path& path, const Data_store& store, const Net_config& config,
                     const Progress& progress) {
  const std::vector<const Data_series*> graphs = linked_graphs(store);
  const std::vector<Graph_names> names = names_of(graphs, config);
  // Without a recorded offset the times are shown in UTC.
  const std::int32_t offset = store.utc_offset_min().value_or(0);
  const std::uint64_t points = linked_point_count(store);
  // Each point takes a row in the points sheet and at most one in the table, where a cycle's
  // points share a row; the summary has one per graph. So this is an upper bound.
  Row_count rows(progress, 2 * points + graphs.size());
  // Must last until the book is closed, as the library formats numbers up to then.
  const C_numbers c_numbers;
  const Temp_book temp;
  try {
    // Declared after the temporary file and inside the try, so the book is gone before its file is
    // copied or removed.
    Book book(temp.path(), path);
    write_points(book, rows, graphs, names, offset);
    write_table(book, rows, graphs, names, offset);
    write_summary(book, rows, graphs, names, offset);
    book.close();
  } catch (const Cancelled&) {
    // False stands for a cancel alone; failures leave as exceptions.
    return false;
  }
  copy_file_atomic(temp.path(), path);
  return true;
}

}  // namespace

Save_result save_xlsx_file(const fs::path& path, const Data_store& store, const Net_config& config,
                           const Progress& progress) {
  return save_result_of([&] { return write_xlsx_file(path, store, config, progress); });
}

}  // namespace Ksv
