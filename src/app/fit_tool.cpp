/*
 * Turns a file of calibration points into fitted thermometer coefficients on the command line. run
 * drives one pass: parse_args yields the options, read_rows turns the input into rows, and
 * fit_and_print copies them into the point type of the chosen fit, calls the core library and
 * hands the result to one of two printers, each ending in a shared residual printer for table or
 * JSON. Errors found on the way are thrown as Failure and become the exit status in run. Printing
 * starts only after the fit has succeeded, so refused input writes nothing to out.
 */
#include "app/fit_tool.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

#include "core/calibration/cvd_fit.h"
#include "core/calibration/fit_text.h"
#include "core/calibration/its90_fit.h"
#include "core/params/calibration.h"
#include "core/text/text.h"

namespace Fit_tool {
namespace {

// The sub-ranges are spelled out by hand here, while subrange_names lists them from the library's
// table, so a change to that table needs this text edited too.
constexpr const char* usage_text =
    "Usage: ksvmon-fit [--json] FILE\n"
    "       ksvmon-fit [--json] --its90 SUBRANGE FILE\n"
    "       ksvmon-fit --help | --version\n"
    "\n"
    "Fits the Callendar-Van Dusen coefficients Ro, A, B and C (IEC 60751) to calibration\n"
    "points: rows t,R of a CSV file (t the reference temperature in degrees Celsius, R the\n"
    "measured resistance in ohms; \".\" as the decimal point; an optional header line; \"#\"\n"
    "starts a comment). FILE \"-\" reads the standard input. C is fitted when a point lies\n"
    "below 0 C. Prints the coefficients in the form 0.000000E+00 and each point's residual.\n"
    "\n"
    "With --its90 the rows are t,W (T90 in C, W = R(T90) / R(0.01 C)) and the coefficients are\n"
    "those of the ITS-90 deviation function of SUBRANGE, named by its range in C or its\n"
    "section in the ITS-90 text: -259.3467..0.01 (3.3.1), -248.5939..0.01 (3.3.1.1),\n"
    "-218.7916..0.01 (3.3.1.2), -189.3442..0.01 (3.3.1.3), 0..961.78 (3.3.2; W_Al is the\n"
    "point's at 660.323 C), 0..660.323 (3.3.2.1),\n"
    "0..419.527 (3.3.2.2), 0..231.928 (3.3.2.3), 0..156.5985 (3.3.2.4), 0..29.7646 (3.3.2.5),\n"
    "-38.8344..29.7646 (3.3.2.6).\n"
    "\n"
    "  --json              print one JSON object instead of the table\n"
    "  --its90 SUBRANGE    fit an ITS-90 deviation function instead\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 done, 2 wrong arguments, 3 the input missing or unreadable,\n"
    "4 too few or degenerate points.\n";

struct Failure {
  int status;
  std::string text;
};

struct Args {
  bool help = false;
  bool version = false;
  bool json = false;
  // Null selects the Callendar-Van Dusen fit.
  const Ksv::Its90_subrange* its90 = nullptr;
  std::vector<std::string> files;
};

std::string subrange_names() {
  std::string out;
  for (const Ksv::Its90_subrange& s : Ksv::its90_subranges())
    out += (out.empty() ? "" : ", ") + std::string(s.name);
  return out;
}

Args parse_args(const std::vector<std::string>& args) {
  Args a;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // A lone "-" means the standard input, so it counts as a file, as do an empty argument and
    // everything after "--".
    if (!options || s.empty() || s[0] != '-' || s == "-") {
      a.files.push_back(s);
    } else if (s == "--") {
      options = false;
    } else if (s == "--help" || s == "-h") {
      a.help = true;
    } else if (s == "--version") {
      a.version = true;
    } else if (s == "--json") {
      a.json = true;
    } else if (s == "--its90" || s.rfind("--its90=", 0) == 0) {
      std::string key;
      if (s == "--its90") {
        if (i + 1 >= args.size()) throw Failure{usage, "--its90 needs a sub-range"};
        // The next argument is taken whatever it starts with, because names such as
        // -38.8344..29.7646 begin with a minus and would otherwise be refused as options.
        key = args[++i];
      } else {
        // The prefix "--its90=" is 8 characters long: "--its90=0..961.78" gives "0..961.78".
        key = s.substr(8);
      }
      a.its90 = Ksv::find_its90_subrange(key);
      if (a.its90 == nullptr)
        throw Failure{usage, "no ITS-90 sub-range \"" + key + "\"; there are " + subrange_names()};
    } else {
      throw Failure{usage, "unknown option " + s};
    }
  }
  // Help and version need no input; in the other cases run relies on files holding exactly one
  // name.
  if (!a.help && !a.version && a.files.size() != 1)
    throw Failure{usage, "one input file is needed"};
  return a;
}

std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

struct Row {
  double x = 0, y = 0;
};

// Rows of two numbers; the first row that is not may be a header, any later one is an error.
std::vector<Row> read_rows(std::istream& in, const std::string& name, const char* columns) {
  std::vector<Row> points;
  std::string line;
  bool first_row = true;
  for (int number_of_line = 1; std::getline(in, line); ++number_of_line) {
    // A comment may follow a row: "0,100 # ice" leaves "0,100 ", and a line that is all comment is
    // then skipped as blank.
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    // Drops a UTF-8 byte order mark, which trimmed does not count as blank and which would
    // otherwise stay glued to the first number.
    if (number_of_line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (trimmed(line).empty()) continue;
    const std::size_t comma = line.find(',');
    std::optional<double> t, r;
    // Exactly one comma is required; with none or two, t and r stay empty and the row counts as
    // not numeric. A decimal comma, as in "0,5,100", is therefore not misread as a pair.
    if (comma != std::string::npos && line.find(',', comma + 1) == std::string::npos) {
      t = Ksv::fit_value(trimmed(std::string_view(line).substr(0, comma)));
      r = Ksv::fit_value(trimmed(std::string_view(line).substr(comma + 1)));
    }
    // Blank and comment lines do not get this far, so a header may follow them. A numeric row uses
    // up the allowance too, and text after it is an error.
    const bool header = first_row;
    first_row = false;
    if (t && r) {
      points.push_back({*t, *r});
    } else if (!header) {
      throw Failure{unreadable, name + ":" + std::to_string(number_of_line) +
                                    ": not a row of two numbers " + columns + ": " + trimmed(line)};
    }
  }
  // getline also stops on a stream failure, which bad tells apart from the normal end of the
  // input.
  if (in.bad()) throw Failure{unreadable, name + ": read error"};
  return points;
}

std::string coeff(double v) { return Ksv::u16_to_utf8(Ksv::coeff_text(v)); }

// The shortest text that reads back as the same double: JSON numbers for scripts.
std::string json_number(double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  // to_chars ignores the locale, so the decimal point stays "."; the shortest form of a double
  // takes at most 24 characters, so buf is large enough and r.ec needs no check.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The points with their residuals, then the RMS and the largest, as a table or as the end of
// the JSON object.
void print_points(std::ostream& out, const char* columns, const std::vector<Row>& rows,
                  const std::vector<double>& residual_mk, double rms_mk, double max_mk) {
  out << "\n# " << columns << "\n";
  // residual_mk is read by row index, so it must hold one value per row in input order;
  // fit_and_print passes the points in that order.
  for (std::size_t i = 0; i < rows.size(); ++i)
    out << json_number(rows[i].x) << "," << json_number(rows[i].y) << ","
        << Ksv::fit_ascii(residual_mk[i], 3) << "\n";
  out << "\nRMS " << Ksv::fit_ascii(rms_mk, 3) << " mK, max " << Ksv::fit_ascii(max_mk, 3)
      << " mK\n";
}
// Continues an object that the caller has opened and given at least one member: the text starts
// with a comma and ends with the closing brace.
void print_points_json(std::ostream& out, const char* y_name, const std::vector<Row>& rows,
                       const std::vector<double>& residual_mk, double rms_mk, double max_mk) {
  out << ",\"points\":[";
  for (std::size_t i = 0; i < rows.size(); ++i)
    out << (i ? "," : "") << "{\"t\":" << json_number(rows[i].x) << ",\"" << y_name
        << "\":" << json_number(rows[i].y) << ",\"residual_mK\":" << json_number(residual_mk[i])
        << "}";
  out << "],\"rms_mK\":" << json_number(rms_mk) << ",\"max_mK\":" << json_number(max_mk) << "}\n";
}

constexpr const char* no_uncertainty = "  u unknown (no more points than coefficients)";

void print_cvd(std::ostream& out, bool json, const std::vector<Row>& rows, const Ksv::Cvd_fit& f) {
  const char* names[4] = {"Ro", "A", "B", "C"};
  const double k[4] = {f.k.ro, f.k.a, f.k.b, f.k.c};
  // The zeros only fill the array when f.u is empty and are never printed, as both output forms
  // test f.u first.
  const double u[4] = {f.u ? f.u->ro : 0, f.u ? f.u->a : 0, f.u ? f.u->b : 0, f.u ? f.u->c : 0};
  if (json) {
    for (int j = 0; j < 4; ++j)
      out << (j ? ",\"" : "{\"") << names[j] << "\":" << json_number(k[j]);
    out << ",\"C_fitted\":" << (f.c_fitted ? "true" : "false") << ",\"u\":{";
    for (int j = 0; j < 4; ++j)
      out << (j ? ",\"" : "\"") << names[j] << "\":" << (f.u ? json_number(u[j]) : "null");
    out << "}";
    print_points_json(out, "R", rows, f.residual_mk, f.rms_mk, f.max_mk);
    return;
  }
  for (int j = 0; j < 4; ++j) {
    out << names[j] << "=" << coeff(k[j]);
    // An unfitted C still prints its value, with the reason in place of an uncertainty.
    if (j == 3 && !f.c_fitted)
      out << "  (not fitted: no point below 0 C)";
    else
      out << (f.u ? "  u=" + coeff(u[j]) : no_uncertainty);
    out << "\n";
  }
  print_points(out, "t_C,R_ohm,residual_mK", rows, f.residual_mk, f.rms_mk, f.max_mk);
}

// Names and values are paired by index: s.coefficients needs a name for each element of f.k, and
// f.u, when present, a value for each.
void print_its90(std::ostream& out, bool json, const Ksv::Its90_subrange& s,
                 const std::vector<Row>& rows, const Ksv::Its90_fit& f) {
  if (json) {
    out << "{\"subrange\":\"" << s.name << "\"";
    for (std::size_t j = 0; j < f.k.size(); ++j)
      out << ",\"" << s.coefficients[j] << "\":" << json_number(f.k[j]);
    if (f.w_al) out << ",\"W_Al\":" << json_number(*f.w_al);
    out << ",\"u\":{";
    for (std::size_t j = 0; j < f.k.size(); ++j)
      out << (j ? "," : "") << "\"" << s.coefficients[j]
          << "\":" << (f.u ? json_number((*f.u)[j]) : "null");
    out << "}";
    print_points_json(out, "W", rows, f.residual_mk, f.rms_mk, f.max_mk);
    return;
  }
  out << "# ITS-90 " << s.name << " C (" << s.section << ")\n";
  for (std::size_t j = 0; j < f.k.size(); ++j)
    out << s.coefficients[j] << "=" << coeff(f.k[j])
        << (f.u ? "  u=" + coeff((*f.u)[j]) : no_uncertainty) << "\n";
  // W_Al is the ratio of the point at 660.323 C, not a fitted coefficient, so it has no
  // uncertainty and is printed with all its digits.
  if (f.w_al) out << "W_Al=" << json_number(*f.w_al) << "\n";
  print_points(out, "t_C,W,residual_mK", rows, f.residual_mk, f.rms_mk, f.max_mk);
}

// The fit of the points, printed; a refusal is a Failure with the fit's reason.
void fit_and_print(const Args& a, const std::string& name, const std::vector<Row>& rows,
                   std::ostream& out) {
  if (a.its90 != nullptr) {
    std::vector<Ksv::Its90_point> points;
    for (const Row& r : rows) points.push_back({r.x, r.y});
    const Ksv::Its90_fit f = Ksv::fit_its90(*a.its90, points);
    if (!f.ok()) throw Failure{no_fit, name + ": " + Ksv::u16_to_utf8(f.error)};
    print_its90(out, a.json, *a.its90, rows, f);
    return;
  }
  std::vector<Ksv::Cvd_point> points;
  for (const Row& r : rows) points.push_back({r.x, r.y});
  const Ksv::Cvd_fit f = Ksv::fit_cvd(points);
  if (!f.ok()) throw Failure{no_fit, name + ": " + Ksv::u16_to_utf8(f.error)};
  print_cvd(out, a.json, rows, f);
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  // Only Failure is turned into a status; other exceptions pass through to the caller.
  try {
    const Args a = parse_args(args);
    if (a.help) {
      out << usage_text;
      return ok;
    }
    if (a.version) {
      out << "ksvmon-fit " << KSV_VERSION << '\n';
      return ok;
    }
    const std::string& name = a.files[0];
    const char* columns = a.its90 != nullptr ? "t,W" : "t,R";
    std::vector<Row> rows;
    if (name == "-") {
      rows = read_rows(in, "standard input", columns);
    } else {
      // Binary mode leaves line ends untouched; trimmed removes the "\r" of a CRLF file.
      std::ifstream file(name, std::ios::binary);
      if (!file) throw Failure{unreadable, name + ": cannot be opened"};
      rows = read_rows(file, name, columns);
    }
    fit_and_print(a, name, rows, out);
    out.flush();
    return ok;
  } catch (const Failure& f) {
    err << "ksvmon-fit: " << f.text << "\n";
    if (f.status == usage) err << "Try 'ksvmon-fit --help'.\n";
    return f.status;
  }
}

}  // namespace Fit_tool
