/*
 * Checks how the [Remote] section turns into Remote_settings and back. Reading starts from the
 * defaults and takes over well-formed keys; writing updates an Ini_file in memory, whose text is
 * compared or read again. The two directions are not symmetric: Trusted and MetricsFile are read
 * but left to the file when writing. The last case looks at the generated tokens alone.
 */
#include "core/settings/remote_settings.h"

#include <gtest/gtest.h>

#include <set>

#include "core/settings/ini_file.h"

namespace {

Ini_file ini_of(const std::string& text) {
  Ini_file ini;
  ini.parse(text);
  return ini;
}

TEST(Remote_settings, DefaultsAndWhatIsReadOfEachKey) {
  EXPECT_EQ(read_remote_settings(Ini_file{}), Remote_settings{});
  const Remote_settings s = read_remote_settings(
      ini_of("[Remote]\nEnabled=1\nBind=0.0.0.0\nPort=8080\nToken= 0123abcd \n"
             "Trusted=127.0.0.1, 10.0.0.0/8\nMetricsFile=/var/lib/prometheus/node-exporter/"
             "ksvmon.prom\n"));
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.bind, "0.0.0.0");
  EXPECT_EQ(s.port, 8080);
  // Blanks around the token are trimmed, while a blank inside one makes it malformed, as the next
  // test shows.
  EXPECT_EQ(s.token, "0123abcd");
  EXPECT_EQ(s.trusted, "127.0.0.1, 10.0.0.0/8");
  EXPECT_EQ(s.metrics_file, u"/var/lib/prometheus/node-exporter/ksvmon.prom");
  // Port 0 takes any free port (the log says which).
  EXPECT_EQ(read_remote_settings(ini_of("[Remote]\nPort=0\n")).port, 0);
  // An empty Trusted trusts nobody; it is not the default.
  EXPECT_EQ(read_remote_settings(ini_of("[Remote]\nTrusted=\n")).trusted, "");
}

TEST(Remote_settings, MalformedValuesGiveTheDefaults) {
  // Each text spoils one key and leaves the others out, so the same three defaults hold in every
  // round. 65536 is the first number past the port range.
  for (const char* text : {"[Remote]\nPort=-1\n", "[Remote]\nPort=65536\n", "[Remote]\nPort=x\n",
                           "[Remote]\nToken=ab cd\n", "[Remote]\nBind=\n"}) {
    const Remote_settings s = read_remote_settings(ini_of(text));
    EXPECT_EQ(s.port, 9466) << text;
    EXPECT_EQ(s.token, "") << text;
    EXPECT_EQ(s.bind, "127.0.0.1") << text;
  }
}

TEST(Remote_settings, WrittenOnlyOnceUsedAndTheFilesOwnKeysStay) {
  Ini_file untouched = ini_of("[App]\nLog=1\n");
  write_remote_settings(untouched, Remote_settings{});
  EXPECT_EQ(untouched.text(), "[App]\nLog=1\n");

  Ini_file ini = ini_of("[Remote]\nTrusted=10.0.0.1\nMetricsFile=m.prom\n");
  Remote_settings s;
  s.enabled = true;
  s.token = "00ff";
  // Must not reach the file: the Trusted line there has to keep its own value.
  s.trusted = "ignored";
  write_remote_settings(ini, s);
  EXPECT_EQ(ini.text(),
            "[Remote]\nTrusted=10.0.0.1\nMetricsFile=m.prom\nEnabled=1\nBind=127.0.0.1\n"
            "Port=9466\nToken=00ff\n");
  // Switched off again: still written, so the token is kept.
  s.enabled = false;
  write_remote_settings(ini, s);
  EXPECT_EQ(read_remote_settings(ini).token, "00ff");
  EXPECT_FALSE(read_remote_settings(ini).enabled);
}

TEST(Remote_settings, TokensAre128RandomBitsInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    const std::string t = Ksv::new_remote_token();
    // 32 hex digits of 4 bits each make the 128 bits.
    ASSERT_EQ(t.size(), 32u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
    seen.insert(t);
  }
  // The set drops duplicates, so 16 entries mean that no two of the 16 tokens were equal.
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
