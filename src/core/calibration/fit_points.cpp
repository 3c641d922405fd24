/*
 * Gathers points for a fit and writes the record of a finished one. Points come from table texts
 * or from means over the chart's selected range, where value number 1 is taken as R and 2 as T.
 * Each reader returns its error text with the result, empty on success.
 */
#include "core/calibration/fit_points.h"

#include <charconv>

#include "core/calibration/fit_text.h"
#include "core/text/text.h"

namespace Ksv {

namespace {

std::optional<double> number(const std::u16string& text) {
  const std::u16string t = trim_controls(text);
  std::string ascii;
  for (const char16_t c : t) {
    // Refused before the cast, which keeps only the low byte: U+0131 would otherwise turn into the
    // digit "1".
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  return fit_value(ascii);
}

// Without a precision, to_chars writes the fewest digits that read back as the same double, so the
// record keeps the exact input.
std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

Fit_rows parse_fit_rows(const std::vector<std::array<std::u16string, 2>>& rows) {
  Fit_rows out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Only a row with both cells empty is skipped; one with a single empty cell goes on and is
    // reported as a wrong number.
    if (trim_controls(rows[i][0]).empty() && trim_controls(rows[i][1]).empty()) continue;
    const std::optional<double> t = number(rows[i][0]);
    const std::optional<double> r = number(rows[i][1]);
    if (!t || !r) {
      // The row number counts skipped rows too, so it matches the table. When both cells are
      // wrong, t is the one named.
      out.error = u"Точка " + fit_number(static_cast<double>(i + 1), 0) + (t ? u": R" : u": t") +
                  u" - неверное число";
      // One bad row discards the points already read, so no caller fits a part of the table.
      out.points.clear();
      return out;
    }
    out.points.push_back({*t, *r});
  }
  return out;
}

std::vector<::Range_means::Mean> reference_graphs(const ::Range_means& chart) {
  std::vector<::Range_means::Mean> out;
  for (::Range_means::Mean& m : chart.range_means())
    if (m.id.value_number == 2 && m.n > 0) out.push_back(std::move(m));
  return out;
}

Range_point take_range_point(const ::Range_means& chart, std::uint32_t address,
                             std::optional<std::uint32_t> reference) {
  Range_point p;
  const std::vector<::Range_means::Mean> means = chart.range_means();
  if (means.empty()) {
    p.error = u"Выделите на графике участок, по которому взять средние";
    return p;
  }
  // A graph that is absent and one with no points in the range both give nothing, so a mean over
  // zero points is not used.
  const auto mean_of = [&](Series_id id) -> std::optional<double> {
    for (const ::Range_means::Mean& m : means)
      if (m.id == id && m.n > 0) return m.mean;
    return std::nullopt;
  };
  const std::optional<double> r = mean_of({address, 1});
  if (!r) {
    p.error = u"На выделенном участке нет точек графика R термометра " + hex8(address);
    return p;
  }
  p.r = *r;
  // Without a reference p.t stays empty and the result is still ok.
  if (reference) {
    p.t = mean_of({*reference, 2});
    if (!p.t) {
      p.error = u"На выделенном участке нет точек графика T эталона " + hex8(*reference);
      return p;
    }
  }
  return p;
}

std::string fit_comment(const std::vector<Cvd_point>& points, const Cvd_fit& fit) {
  std::string out = "fit t,R,residual_mK:";
  // Bounded by both lengths, so a fit without residuals lists no points. A point (0, 100) with
  // residual 0.1234 is written "0,100,0.123".
  for (std::size_t i = 0; i < points.size() && i < fit.residual_mk.size(); ++i)
    out += (i ? "; " : " ") + shortest(points[i].t) + "," + shortest(points[i].r) + "," +
           fit_ascii(fit.residual_mk[i], 3);
  out += "; RMS " + fit_ascii(fit.rms_mk, 3) + " mK, max " + fit_ascii(fit.max_mk, 3) + " mK";
  return out;
}

}  // namespace Ksv
