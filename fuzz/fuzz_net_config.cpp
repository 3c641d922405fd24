// The network configuration file: the line reader on any bytes, and Net_config::load of such a
// file with the save/load round trip of what it read.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/netconfig/net_config.h"
#include "fuzz_check.h"
#include "support/temp_dir.h"

namespace {

std::filesystem::path scratch(const char* name) {
  static const Temp_dir dir;
  return dir / name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<std::u16string>> read = Ksv::read_config_lines(bytes);
  const std::vector<std::u16string> lines = read.value_or(std::vector<std::u16string>{});
  for (const auto& line : lines) FUZZ_CHECK(line.find_first_of(u"\r\n") == std::u16string::npos);
  FUZZ_CHECK(Ksv::read_config_lines(Ksv::config_file_bytes(lines)) == lines);

  const std::filesystem::path in_path = scratch("in.ncf");
  {
    std::ofstream out(in_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Net_config config;
  config.add(0x5EED, u"kept");
  const Ksv::Load_result loaded = config.load(in_path);
  if (loaded.state == Ksv::Load_result::State::not_understood) {
    // Not understood: told, and the configuration is as it was.
    FUZZ_CHECK(!read.has_value());
    FUZZ_CHECK(config.size() == 1 && config.address(0) == 0x5EED);
    return 0;
  }
  FUZZ_CHECK(loaded.read() && read.has_value());
  FUZZ_CHECK(config.size() <= lines.size() / 2);
  std::set<std::uint32_t> seen;
  for (const auto& node : config.nodes()) FUZZ_CHECK(seen.insert(node.address).second);

  const std::filesystem::path out_path = scratch("out.ncf");
  FUZZ_CHECK(config.save(out_path).saved);
  Net_config again;
  FUZZ_CHECK(again.load(out_path).read());
  FUZZ_CHECK(again == config);
  return 0;
}
