// The settings file reader on any text: the start-up settings stay in their ranges, and values
// written into the file read back as written.

#include <cstdint>
#include <string>

#include "core/settings/app_settings.h"
#include "core/settings/ini_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Ini_file ini;
  ini.parse(text);
  const Start_settings s = load_start_settings(ini);
  FUZZ_CHECK(s.chart.raxis >= 0 && s.chart.raxis <= 9);
  FUZZ_CHECK(s.chart.frame >= 0 && s.chart.frame <= 4);
  for (const auto& name : s.product_names) FUZZ_CHECK(!name.empty());

  // Nothing written is lost or changes what else the file says.
  Close_settings c;
  c.app = s.app;
  c.app.polling_time = 7;
  c.form = s.form;
  c.ro1 = u"100,5 Ом";
  c.ro2 = u"x\r\ny";
  c.connected = true;
  c.adapter_name = u"KALVOS USB (1)";
  c.chart.raxis = 3;
  c.chart.frame = 2;
  c.chart.max_y = 1500.4;
  store_close_settings(ini, c);
  const Start_settings r = load_start_settings(ini);
  FUZZ_CHECK(r.app.polling_time == 7);
  FUZZ_CHECK(r.app.ro1 == c.ro1);
  FUZZ_CHECK(r.app.ro2 == u"x  y");
  FUZZ_CHECK(r.last_adapter == c.adapter_name);
  FUZZ_CHECK(r.chart.raxis == 3 && r.chart.frame == 2 && r.chart.max_y == 1500);
  FUZZ_CHECK(r.form.width == s.form.width && r.form.height == s.form.height);
  FUZZ_CHECK(r.timing.timeout == s.timing.timeout && r.timing.waiting == s.timing.waiting);
  FUZZ_CHECK(r.net_params.pass == s.net_params.pass);
  FUZZ_CHECK(r.product_names == s.product_names);
  return 0;
}
