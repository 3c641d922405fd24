#include "app/fit_tool.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "core/calibration/cvd_fit.h"
#include "core/calibration/fit_text.h"
#include "core/params/calibration.h"
#include "core/text/text.h"

namespace Fit_tool {
namespace {

constexpr const char* usage_text =
    "Usage: ksvmon-fit [--json] FILE\n"
    "       ksvmon-fit --help\n"
    "\n"
    "Fits the Callendar-Van Dusen coefficients Ro, A, B and C (IEC 60751) to calibration\n"
    "points: rows t,R of a CSV file (t the reference temperature in degrees Celsius, R the\n"
    "measured resistance in ohms; \".\" as the decimal point; an optional header line; \"#\"\n"
    "starts a comment). FILE \"-\" reads the standard input. C is fitted when a point lies\n"
    "below 0 C. Prints the coefficients in the form 0.000000E+00 and each point's residual.\n"
    "\n"
    "  --json  print one JSON object instead of the table\n"
    "  --help  show this text\n"
    "\n"
    "Exit status: 0 done, 2 wrong arguments, 3 the input missing or unreadable,\n"
    "4 too few or degenerate points.\n";

struct Failure {
  int status;
  std::string text;
};

struct Args {
  bool help = false;
  bool json = false;
  std::vector<std::string> files;
};

Args parse_args(const std::vector<std::string>& args) {
  Args a;
  bool options = true;
  for (const std::string& s : args) {
    if (!options || s.empty() || s[0] != '-' || s == "-") {
      a.files.push_back(s);
    } else if (s == "--") {
      options = false;
    } else if (s == "--help" || s == "-h") {
      a.help = true;
    } else if (s == "--json") {
      a.json = true;
    } else {
      throw Failure{usage, "unknown option " + s};
    }
  }
  if (!a.help && a.files.size() != 1) throw Failure{usage, "one input file is needed"};
  return a;
}

std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::optional<double> number(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  double v = 0;
  const auto r = std::from_chars(begin, end, v);
  if (r.ec != std::errc{} || r.ptr != end || begin == end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rows of two numbers; the first row that is not may be a header, any later one is an error.
std::vector<Ksv::Cvd_point> read_points(std::istream& in, const std::string& name) {
  std::vector<Ksv::Cvd_point> points;
  std::string line;
  bool first_row = true;
  for (int number_of_line = 1; std::getline(in, line); ++number_of_line) {
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (number_of_line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (trimmed(line).empty()) continue;
    const std::size_t comma = line.find(',');
    std::optional<double> t, r;
    if (comma != std::string::npos && line.find(',', comma + 1) == std::string::npos) {
      t = number(trimmed(std::string_view(line).substr(0, comma)));
      r = number(trimmed(std::string_view(line).substr(comma + 1)));
    }
    const bool header = first_row;
    first_row = false;
    if (t && r) {
      points.push_back({*t, *r});
    } else if (!header) {
      throw Failure{unreadable, name + ":" + std::to_string(number_of_line) +
                                    ": not a row of two numbers t,R: " + trimmed(line)};
    }
  }
  if (in.bad()) throw Failure{unreadable, name + ": read error"};
  return points;
}

std::string coeff(double v) { return Ksv::u16_to_utf8(Ksv::coeff_text(v)); }

// The shortest text that reads back as the same double: JSON numbers for scripts.
std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void print_table(std::ostream& out, const std::vector<Ksv::Cvd_point>& p, const Ksv::Cvd_fit& f) {
  const char* names[4] = {"Ro", "A", "B", "C"};
  const double k[4] = {f.k.ro, f.k.a, f.k.b, f.k.c};
  const double u[4] = {f.u ? f.u->ro : 0, f.u ? f.u->a : 0, f.u ? f.u->b : 0, f.u ? f.u->c : 0};
  for (int j = 0; j < 4; ++j) {
    out << names[j] << "=" << coeff(k[j]);
    if (j == 3 && !f.c_fitted)
      out << "  (not fitted: no point below 0 C)";
    else if (f.u)
      out << "  u=" << Ksv::u16_to_utf8(Ksv::coeff_text(u[j]));
    else
      out << "  u unknown (no more points than coefficients)";
    out << "\n";
  }
  out << "\n# t_C,R_ohm,residual_mK\n";
  for (std::size_t i = 0; i < p.size(); ++i)
    out << json_number(p[i].t) << "," << json_number(p[i].r) << ","
        << Ksv::fit_ascii(f.residual_mk[i], 3) << "\n";
  out << "\nRMS " << Ksv::fit_ascii(f.rms_mk, 3) << " mK, max " << Ksv::fit_ascii(f.max_mk, 3)
      << " mK\n";
}

void print_json(std::ostream& out, const std::vector<Ksv::Cvd_point>& p, const Ksv::Cvd_fit& f) {
  const auto u = [&](double Ksv::Cvd_coeffs::*m) { return f.u ? json_number((*f.u).*m) : "null"; };
  out << "{\"Ro\":" << json_number(f.k.ro) << ",\"A\":" << json_number(f.k.a)
      << ",\"B\":" << json_number(f.k.b) << ",\"C\":" << json_number(f.k.c)
      << ",\"C_fitted\":" << (f.c_fitted ? "true" : "false")
      << ",\"u\":{\"Ro\":" << u(&Ksv::Cvd_coeffs::ro) << ",\"A\":" << u(&Ksv::Cvd_coeffs::a)
      << ",\"B\":" << u(&Ksv::Cvd_coeffs::b) << ",\"C\":" << u(&Ksv::Cvd_coeffs::c)
      << "},\"points\":[";
  for (std::size_t i = 0; i < p.size(); ++i)
    out << (i ? "," : "") << "{\"t\":" << json_number(p[i].t) << ",\"R\":" << json_number(p[i].r)
        << ",\"residual_mK\":" << json_number(f.residual_mk[i]) << "}";
  out << "],\"rms_mK\":" << json_number(f.rms_mk) << ",\"max_mK\":" << json_number(f.max_mk)
      << "}\n";
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  try {
    const Args a = parse_args(args);
    if (a.help) {
      out << usage_text;
      return ok;
    }
    const std::string& name = a.files[0];
    std::vector<Ksv::Cvd_point> points;
    if (name == "-") {
      points = read_points(in, "standard input");
    } else {
      std::ifstream file(name, std::ios::binary);
      if (!file) throw Failure{unreadable, name + ": cannot be opened"};
      points = read_points(file, name);
    }
    const Ksv::Cvd_fit f = Ksv::fit_cvd(points);
    if (!f.ok()) throw Failure{no_fit, name + ": " + Ksv::u16_to_utf8(f.error)};
    if (a.json)
      print_json(out, points, f);
    else
      print_table(out, points, f);
    out.flush();
    return ok;
  } catch (const Failure& f) {
    err << "ksvmon-fit: " << f.text << "\n";
    if (f.status == usage) err << "Try 'ksvmon-fit --help'.\n";
    return f.status;
  }
}

}  // namespace Fit_tool
