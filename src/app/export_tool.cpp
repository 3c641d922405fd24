/*
 * Converts a journal, a recording file or a graph data file to one output file or to a stream, or
 * lists a journal's recordings. After parsing, a conversion checks the input and the output name
 * before it loads anything, fills a Data_store, finds the descriptions and hands both to the
 * writer of the chosen format. Whether the input is a database is judged by its first bytes, not
 * by its name. Helpers report trouble by throwing a Failure, and run turns it into a message and
 * an exit status.
 */
#include "app/export_tool.h"

#include <cerrno>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <system_error>

#include "core/data/chart_line.h"
#include "core/data/csv_export.h"
#include "core/data/data_series.h"
#include "core/data/graph_file.h"
#include "core/data/wall_clock.h"
#include "core/fileio/atomic_file.h"
#include "core/fileio/temp_folder.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/recording_file.h"
#include "core/journal/recording_load.h"
#include "core/netconfig/net_config.h"
#include "export/export_formats.h"

namespace Export_tool {
namespace {

namespace fs = std::filesystem;

// Written by hand: a change to the options in parse or to the exit statuses must be made here too.
constexpr const char* usage_text =
    "Usage: ksvmon-export [--format F] [--recording N] [--config FILE] JOURNAL OUT\n"
    "       ksvmon-export --list JOURNAL\n"
    "       ksvmon-export [--format F] [--config FILE] GRAPHS.ngd OUT\n"
    "       ksvmon-export --help | --version\n"
    "\n"
    "Writes a recording of a ksvmon journal (journal.sqlite; the newest recording unless\n"
    "--recording names one), a recording file (.ksvrec) or a graph data file (.ngd) as CSV (UTF-8, "
    "comma-separated,\n"
    "CR LF, one line per point: time,elapsed_s,address,value_kind,description,value) or in\n"
    "another format. OUT - writes to standard output.\n"
    "\n"
    "  --format F     csv, xlsx, ksvrec (the lossless recording file), txt or xls (the\n"
    "                 tab-separated text of the window's export); without it the name OUT\n"
    "                 ends with (.csv, .xlsx, .ksvrec) decides, CSV otherwise\n"
    "  --recording N  export recording N (an id that --list shows)\n"
    "  --list         list the journal's recordings: id, start, points, state\n"
    "  --config FILE  take the descriptions from this network configuration (lnc.txt, .ncf);\n"
    "                 for a journal, lnc.txt beside it is read when this is not given\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done, 2 wrong arguments, 3 an input file missing or unreadable,\n"
    "4 a damaged journal or graph file, 5 no such recording, 6 the output not written.\n";

// A failure with its exit status; the message names the file.
struct Failure {
  // Returned by run as it is; the value usage also adds the hint at --help.
  int status;
  std::string text;
};

// Once parse returns without help or version set, files holds one name for --list and otherwise
// two, the input before the output.
struct Args {
  bool help = false;
  bool version = false;
  // Null when not asked for; output_format then goes by the output name.
  const Ksv::Export_format* format = nullptr;
  bool list = false;
  // Empty when not asked for; load_journal then takes the last recording in the list.
  std::optional<std::int64_t> recording;
  std::optional<fs::path> config;
  std::vector<std::string> files;
};

// The whole text must be a number above zero: "12" gives 12, while "12a", "+12", "0", "-3", an
// empty text and a number too large for 64 bits give nothing.
std::optional<std::int64_t> positive_integer(const std::string& text) {
  std::int64_t n = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, n);
  if (r.ec != std::errc{} || r.ptr != end || n <= 0) return std::nullopt;
  return n;
}

// One pass from left to right, with the combinations checked after it, so the order of the options
// does not matter. When an option is repeated, the last value counts.
Args parse(const std::vector<std::string>& args) {
  Args a;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // A lone "-" is a file name here, and after "--" everything is, so an output called "-x.csv"
    // can still be given. The test for an empty argument must come before s[0].
    if (!options || s.empty() || s[0] != '-' || s == "-") {
      a.files.push_back(s);
      continue;
    }
    // "--name value" or "--name=value".
    auto value_of = [&](const std::string& name) -> std::optional<std::string> {
      if (s == name) {
        if (i + 1 >= args.size()) throw Failure{usage, name + " needs a value"};
        // Moving i on keeps the loop from reading the value as an argument of its own. Whatever
        // follows is taken, even if it starts with a dash.
        return args[++i];
      }
      // The "=" is part of the match, so "--formats" is not taken for "--format". Just the first
      // one splits: "--config=a=b" gives "a=b".
      if (s.rfind(name + "=", 0) == 0) return s.substr(name.size() + 1);
      return std::nullopt;
    };
    if (s == "--") {
      options = false;
    } else if (s == "--help" || s == "-h") {
      a.help = true;
    } else if (s == "--version") {
      a.version = true;
    } else if (s == "--list") {
      a.list = true;
    } else if (const auto n = value_of("--recording")) {
      a.recording = positive_integer(*n);
      if (!a.recording)
        throw Failure{usage, "--recording takes a recording id, not \"" + *n + "\""};
    } else if (const auto f = value_of("--config")) {
      a.config = fs::path(*f);
    } else if (const auto f = value_of("--format")) {
      a.format = Ksv::export_format_named(*f);
      if (a.format == nullptr) throw Failure{usage, "unknown format \"" + *f + "\""};
    } else {
      throw Failure{usage, "unknown option " + s};
    }
  }
  // Neither needs files, so the checks below do not apply. An unknown option anywhere on the line
  // has already thrown by now.
  if (a.help || a.version) return a;
  if (a.list) {
    if (a.format) throw Failure{usage, "--list and --format do not go together"};
    if (a.recording) throw Failure{usage, "--list and --recording do not go together"};
    if (a.files.size() != 1) throw Failure{usage, "--list takes one journal file"};
  } else if (a.files.size() != 2) {
    throw Failure{usage, a.files.size() < 2 ? "an input and an output file are needed"
                                            : "too many file names"};
  }
  return a;
}

std::string name_of(const fs::path& p) { return p.string(); }

std::string system_reason(std::errc e) { return std::make_error_code(e).message(); }

// The input must be an existing file: its absence is told as such, not as damage.
void require_file(const fs::path& p) {
  std::error_code ec;
  // Follows links, so a link whose target is gone counts as missing.
  const fs::file_status st = fs::status(p, ec);
  if (!fs::exists(st))
    throw Failure{missing_input,
                  name_of(p) + ": " + system_reason(std::errc::no_such_file_or_directory)};
  // Told apart here because a stream may open a folder and fail only when it reads.
  if (fs::is_directory(st))
    throw Failure{missing_input, name_of(p) + ": " + system_reason(std::errc::is_a_directory)};
}

// SQLite databases begin with these 16 bytes; graph data files are text.
bool is_sqlite_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in)
    throw Failure{missing_input, name_of(p) + ": " + system_reason(std::errc::permission_denied)};
  char head[16] = {};
  in.read(head, sizeof head);
  // A file shorter than 16 bytes is simply not a database. The length is given because the
  // signature's last byte is a NUL, which a plain C string would drop.
  return in.gcount() == 16 &&
         std::string_view(head, 16) == std::string_view("SQLite format 3\0", 16);
}

// The path with its links and dot segments resolved as far as it exists.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  // weakly_canonical accepts a path whose end does not exist yet, as an output file often does
  // not. If /data exists and new does not, /data/new/../out.csv becomes /data/out.csv. On an error
  // the path is tidied as text alone.
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : r;
}

bool same_path(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // The names settle it for files that do not exist yet; equivalent adds hard links, where two
  // different names lead to one file. It gives false when it cannot tell.
  return resolved(a) == resolved(b) || fs::equivalent(a, b, ec);
}

// Writing the CSV over one of the inputs would destroy it; so would writing it over a file of a
// journal's set (its write-ahead log, its shared memory, the program's lock beside it): the
// rename puts a new file in place of the one SQLite or the running program holds.
void refuse_overwrite(const fs::path& out, const std::vector<fs::path>& inputs, bool journal) {
  for (const fs::path& in : inputs) {
    if (same_path(out, in))
      throw Failure{usage, name_of(out) + ": is an input file; choose another output name"};
  }
  std::vector<fs::path> set;
  if (journal) {
    // These names are built from inputs[0], so the caller must put the journal first in the list.
    for (const char* suffix : {"-wal", "-shm", "-journal", "-pending"})
      set.push_back(inputs[0].string() + suffix);
    set.push_back(inputs[0].parent_path() / Ksv::journal_lock_name);
  }
  // The program's own journal files in the output's folder, whatever the input.
  const fs::path out_dir = resolved(out).parent_path();
  // The empty suffix stands for the journal itself. The files need not exist to be refused, as
  // resolved names are compared.
  for (const char* name : {"", "-wal", "-shm", "-journal", "-pending"})
    set.push_back(out_dir / (std::string(Ksv::journal_file_name) + name));
  set.push_back(out_dir / Ksv::journal_lock_name);
  for (const fs::path& f : set) {
    if (same_path(out, f))
      throw Failure{usage, name_of(out) + ": is a file of a journal; choose another output name"};
  }
  // The log or shared memory of any SQLite database beside it.
  const std::string name = resolved(out).filename().string();
  // "data.db-wal" is refused when data.db is a file in the same folder, and passes when it is not.
  // A name that is nothing but the suffix has no database name before it and passes.
  for (const std::string suffix : {"-wal", "-shm", "-journal"}) {
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      std::error_code ec;
      if (fs::is_regular_file(out_dir / name.substr(0, name.size() - suffix.size()), ec))
        throw Failure{usage,
                      name_of(out) + ": is a file of a database; choose another output name"};
    }
  }
}

// Content that cannot be read ends as damaged_input, other journal errors as missing_input. Keep
// the handlers in this order: a handler for a base type placed first would also catch the types
// derived from it.
Journal_reader open_journal(const fs::path& p) {
  try {
    return Journal_reader(p);
  } catch (const Journal_unreadable& e) {
    throw Failure{damaged_input, std::string(e.what()) + " (damaged, or not a ksvmon journal)"};
  } catch (const Journal_error& e) {
    throw Failure{missing_input, e.what()};
  }
}

// Reading the journal after it opened: a damaged page shows only now.
template <class F>
auto reading_journal(F&& f) {
  // Gives the same statuses as open_journal. Calls that read through an open reader belong inside
  // it, or their errors would reach run as something other than a Failure. It also works when f
  // returns nothing.
  try {
    return f();
  } catch (const Journal_unreadable& e) {
    throw Failure{damaged_input, std::string(e.what()) + " (damaged, or not a ksvmon journal)"};
  } catch (const Journal_error& e) {
    throw Failure{missing_input, e.what()};
  }
}

void load_config(const fs::path& p, Net_config& config) {
  const Ksv::Load_result read = config.load(p);
  // The two failures differ in status: a file that was read but makes no sense is damaged, one
  // that could not be read is missing.
  if (read.state == Ksv::Load_result::State::not_understood)
    throw Failure{damaged_input, read.reason};
  if (read.state == Ksv::Load_result::State::unreadable) throw Failure{missing_input, read.reason};
}

// pad("42", 8) adds six spaces. Longer text is kept whole, so a wide value shifts its row but is
// never cut.
std::string pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

int list(const Args& a, std::ostream& out) {
  const fs::path file = a.files[0];
  require_file(file);
  // Checked before opening, so that a text file is reported plainly as no database.
  if (!is_sqlite_file(file))
    throw Failure{damaged_input, name_of(file) + ": not a ksvmon journal (not an SQLite database)"};
  const Journal_reader reader = open_journal(file);
  const std::vector<Journal_recording> recs = reading_journal([&] { return reader.recordings(); });
  // The recordings are all read by now, so a damaged journal leaves no half-written table.
  out << pad("id", 8) << pad("started", 31) << pad("points", 12) << "state\n";
  for (const Journal_recording& r : recs) {
    out << pad(std::to_string(r.id), 8)
        << pad(Ksv::iso_time(r.started_utc_ms, r.utc_offset_min), 31)
        << pad(std::to_string(r.points), 12) << (r.open ? "open" : "closed") << '\n';
  }
  out.flush();
  return ok;
}

// The network configuration the descriptions come from: --config, or for a journal the
// program's lnc.txt beside it when there is one.
std::optional<fs::path> config_file(const Args& a, const fs::path& in, bool journal) {
  // A file named by --config must exist, whereas a missing lnc.txt is no error. The journal flag
  // is set for any SQLite input, so a recording file also gets the lnc.txt beside it.
  if (a.config) {
    require_file(*a.config);
    return a.config;
  }
  if (!journal) return std::nullopt;
  // For a bare name such as journal.sqlite the parent is empty, and this is lnc.txt in the current
  // folder.
  const fs::path beside = in.parent_path() / "lnc.txt";
  std::error_code ec;
  if (fs::is_regular_file(beside, ec)) return beside;
  return std::nullopt;
}

// Returns the recording's events.
std::vector<Ksv::Recording_event> load_journal(const Args& a, const fs::path& in,
                                               Data_store& store) {
  const Journal_reader reader = open_journal(in);
  const std::vector<Journal_recording> recs = reading_journal([&] { return reader.recordings(); });
  // Must come before recs.back(), which is undefined on an empty list.
  if (recs.empty()) throw Failure{no_recording, name_of(in) + ": the journal holds no recording"};
  // Relies on recordings() giving the newest one last.
  const std::optional<Journal_recording> rec =
      a.recording ? find_recording(recs, *a.recording) : recs.back();
  // rec can be empty only when an id was asked for, so *a.recording is there to print.
  if (!rec)
    throw Failure{no_recording, name_of(in) + ": no recording " + std::to_string(*a.recording) +
                                    " (--list shows the recordings)"};
  // The points go into the caller's store; the events are read separately, by path and id, and
  // returned.
  reading_journal([&] { load_recording(reader, *rec, store); });
  return reading_journal([&] { return Ksv::journal_events(in, rec->id); });
}

// Streamed: a graph data file of any size is never held whole.
void load_graph_data(const fs::path& in, Data_store& store) {
  const Ksv::Graph_load_result r = Ksv::load_graph_file(in, store);
  // A reason means that reading failed, whatever good says, so this is tested before the content
  // is judged.
  if (!r.opened || !r.reason.empty())
    throw Failure{
        missing_input,
        name_of(in) + ": " +
            (r.reason.empty() ? system_reason(std::errc::no_such_file_or_directory) : r.reason)};
  if (!r.good)
    throw Failure{damaged_input, name_of(in) + ": not a graph data file, or a damaged one"};
}

// --format, or the output name's suffix when it names a new format; CSV otherwise (the old
// tab-separated form only when asked for, as the tool always wrote CSV).
const Ksv::Export_format& output_format(const Args& a, const fs::path& out_file) {
  if (a.format != nullptr) return *a.format;
  const Ksv::Export_format* by_name = Ksv::export_format_of_suffix(out_file);
  // "out.xlsx" selects xlsx, but "out.txt" still gives CSV unless --format txt is given.
  if (by_name != nullptr && !by_name->old_form) return *by_name;
  // Dereferenced without a test, so "csv" must stay a known format name.
  return *Ksv::export_format_named("csv");
}

void write_file(const Ksv::Export_format& format, const fs::path& file,
                const Ksv::Export_source& source) {
  // No progress is asked, so nothing cancels: a file not in place is a failure.
  const Ksv::Save_result saved = format.write(file, source, {});
  if (!saved.saved) throw Failure{output_failed, saved.reason};
}

// Standard output: the file is written whole first (the writers put files in place), then
// copied, so a failed export writes nothing.
void write_to_stream(const Ksv::Export_format& format, const Ksv::Export_source& source,
                     std::ostream& out) {
  // The optional lets the folder be made inside the try block and yet live to the end of the
  // function, past the copy.
  std::optional<Ksv::Temp_folder> temp;
  try {
    temp.emplace("ksvmon-export");
  } catch (const Ksv::File_error& e) {
    throw Failure{output_failed, e.what()};
  }
  const fs::path file = temp->path() / ("out." + std::string(format.suffix));
  write_file(format, file, source);
  std::ifstream in(file, std::ios::binary);
  // Inserting a stream buffer that yields no characters sets failbit, so an empty file would be
  // reported as a failed write.
  out << in.rdbuf();
  // Flushed before the test, so that a full disk or a closed pipe shows up in the exit status.
  out.flush();
  if (!out) throw Failure{output_failed, "standard output: write failed"};
}

int convert(const Args& a, std::ostream& out) {
  const fs::path in = a.files[0], out_file = a.files[1];
  require_file(in);
  const bool journal = is_sqlite_file(in);
  // A graph data file holds no choice of recordings, so the option is refused instead of being
  // silently ignored.
  if (!journal && a.recording)
    throw Failure{damaged_input, name_of(in) + ": not a ksvmon journal, so it has no recordings"};
  const std::optional<fs::path> config_path = config_file(a, in, journal);
  // The input goes first: refuse_overwrite derives the journal's other names from it.
  std::vector<fs::path> inputs{in};
  if (config_path) inputs.push_back(*config_path);
  // Done before loading, so a bad name is told at once. "-" is no path and has nothing to
  // overwrite.
  if (out_file != "-") refuse_overwrite(out_file, inputs, journal);

  // Declared before the store that is built on it, so it is destroyed after it.
  In_memory_chart chart;
  Data_store store(chart, {});
  std::vector<Ksv::Recording_event> events;
  if (journal)
    events = load_journal(a, in, store);
  else
    load_graph_data(in, store);
  Net_config config;
  // A configuration file, given or found beside the input, wins over the descriptions inside a
  // recording file. With neither, config stays as constructed.
  if (config_path) {
    load_config(*config_path, config);
  } else if (journal && Ksv::is_recording_file(in)) {
    // A recording file carries the descriptions it was saved with.
    In_memory_chart scratch_chart;
    // The points are in store already. This second read is for config alone, and a scratch store
    // takes its points so that they are not added twice.
    Data_store scratch(scratch_chart, {});
    if (const Ksv::Load_result r = Ksv::load_recording_file(in, scratch, &config); !r.read())
      throw Failure{damaged_input, r.reason};
  }

  const Ksv::Export_format& format = output_format(a, out_file);
  const Ksv::Export_source source{store, config, std::move(events)};
  if (out_file == "-")
    write_to_stream(format, source, out);
  else
    write_file(format, out_file, source);
  return ok;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Args a = parse(args);
    // Help comes first, so with both options given the version is not shown.
    if (a.help) {
      out << usage_text;
      out.flush();
      return ok;
    }
    if (a.version) {
      out << "ksvmon-export " << KSV_VERSION << '\n';
      out.flush();
      return ok;
    }
    return a.list ? list(a, out) : convert(a, out);
  } catch (const Failure& f) {
    // Messages go to err, since out may be carrying the exported data.
    err << "ksvmon-export: " << f.text << '\n';
    if (f.status == usage) err << "Try 'ksvmon-export --help'.\n";
    return f.status;
  } catch (const std::exception& e) {
    err << "ksvmon-export: " << e.what() << '\n';
    // Any other exception, such as running out of memory, ends with status 1, which the usage text
    // does not list.
    return 1;
  }
}

}  // namespace Export_tool
