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
  for (const auto& [key, value] : ini.entries(section)) {
    Series_id id;
    if (Ksv::parse_limits_key(key, id)) ini.remove_key(section, key);
  }
  for (const auto& [id, l] : limits.all())
    ini.write_string(section, Ksv::limits_key(id), Ksv::utf8_to_u16(Ksv::format_limits(l)));
}
