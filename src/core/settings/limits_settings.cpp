#include "core/settings/limits_settings.h"

#include "core/settings/ini_file.h"
#include "core/text/text.h"

namespace {
constexpr char section[] = "Limits";
}

void read_limits(const Ini_file& ini, Graph_limits& limits) {
  for (const auto& [key, value] : ini.entries(section)) {
    Series_id id;
    Limit_pair l;
    if (!Ksv::parse_limits_key(key, id) || id.value_number == 0) continue;
    if (!Ksv::parse_limits(Ksv::u16_to_utf8(value), l) || l.none()) continue;
    limits.set(id, l);
  }
}

void write_limits(Ini_file& ini, const Graph_limits& limits) {
  // One pass over the file: key by key, 40,000 limits took the close half a minute.
  const std::vector<std::pair<Series_id, Limit_pair>> all = limits.all();
  std::vector<std::pair<std::string, std::u16string>> entries;
  entries.reserve(all.size());
  for (const auto& [id, l] : all)
    entries.emplace_back(Ksv::limits_key(id), Ksv::utf8_to_u16(Ksv::format_limits(l)));
  ini.replace_keys(
      section,
      [](std::string_view key) {
        Series_id id;
        return Ksv::parse_limits_key(key, id);
      },
      entries);
}
