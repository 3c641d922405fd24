#pragma once
// The metrics in the Prometheus text format 0.0.4 and in OpenMetrics 1.0, and the page's JSON.
// Plain C++; numbers are written in their shortest form that reads back as the same double.

#include <string>
#include <string_view>
#include <vector>

#include "net/remote_source.h"

namespace Remote {

enum class Exposition { text_004, openmetrics };

inline constexpr std::string_view text_004_type = "text/plain; version=0.0.4; charset=utf-8";
inline constexpr std::string_view openmetrics_type =
    "application/openmetrics-text; version=1.0.0; charset=utf-8";

// OpenMetrics when the Accept header names application/openmetrics-text (with a quality above
// zero), else the text format.
Exposition choose_exposition(std::string_view accept);

// Appends the whole exposition (OpenMetrics ends with "# EOF"). No sample timestamps.
void render_metrics(const std::vector<Remote_thermometer>& thermometers,
                    const Remote_status& status, Exposition format, std::string& out);

// A label value with "\\", "\"" and line feeds escaped.
void append_label_value(std::string& out, std::string_view value);
// Shortest round-trip form; "NaN", "+Inf", "-Inf".
void append_sample_value(std::string& out, double value);

// {"now_utc_ms":…,"recording":…,"adapter_connected":…,"journal_ok":…,"thermometers":[…]}
void render_state_json(const std::vector<Remote_thermometer>& thermometers,
                       const Remote_status& status, std::string& out);
// {"now_utc_ms":…,"more":…,"series":[{"address":"0000001A","value":"R","points":[[ms,v],…]}]}
void render_points_json(const std::vector<Remote_series>& series, bool more,
                        std::int64_t now_utc_ms, std::string& out);
// A JSON string with its quotes; control characters as \u00XX.
void append_json_string(std::string& out, std::string_view value);

}  // namespace Remote
