#include "core/netconfig/net_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/fileio/atomic_file.h"
#include "core/settings/setting_ranges.h"
#include "support/temp_dir.h"

namespace {

// UTF-16 LE bytes of ASCII or BMP text, no mark.
std::string le(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// UTF-16 BE bytes of BMP text, no mark.
std::string be(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

const std::string kMark = "\xFF\xFE";
const std::string kMarkBe = "\xFE\xFF";
const std::string kMark8 = "\xEF\xBB\xBF";

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_bytes(const std::filesystem::path& p) {
  std::string bytes;
  EXPECT_TRUE(Ksv::read_file(p, bytes));
  return bytes;
}

TEST(Net_config, AddRefusesAPresentAddressAndIndexesPastTheEndAreEmpty) {
  Net_config c;
  EXPECT_EQ(c.add(0x1A2B, u"Bath 1"), 0);
  EXPECT_EQ(c.add(0x10, u""), 0);
  EXPECT_EQ(c.add(0x1A2B, u"other"), 1);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c.address(0), 0x1A2Bu);
  EXPECT_EQ(c.description(0), u"Bath 1");
  EXPECT_EQ(c.address(1), 0x10u);
  EXPECT_EQ(c.address(2), 0u);
  EXPECT_EQ(c.description(2), u"");
  Net_config copy = c;
  EXPECT_EQ(copy, c);
  copy.clear();
  EXPECT_EQ(copy.size(), 0u);
  EXPECT_FALSE(copy == c);
}

TEST(Net_config, SaveWritesMarkAndCrLfAfterEveryLine) {
  Temp_dir dir;
  Net_config c;
  c.add(0x1A2B, u"Bath 1");
  c.add(0xFFFFFFFF, u"");
  c.add(0x5, u"Термостат №2");
  EXPECT_TRUE(c.save(dir / "lnc.txt").saved);
  EXPECT_EQ(read_bytes(dir / "lnc.txt"),
            kMark + le(u"00001A2B\r\nBath 1\r\nFFFFFFFF\r\n\r\n00000005\r\nТермостат №2\r\n"));
  Net_config back;
  EXPECT_TRUE(back.load(dir / "lnc.txt").read());
  EXPECT_EQ(back, c);

  Net_config empty;
  EXPECT_TRUE(empty.save(dir / "empty.ncf").saved);
  EXPECT_EQ(read_bytes(dir / "empty.ncf"), kMark);
  EXPECT_TRUE(back.load(dir / "empty.ncf").read());
  EXPECT_EQ(back.size(), 0u);
}

TEST(Net_config, LineBreakInADescriptionDoesNotShiftLaterEntries) {
  Temp_dir dir;
  Net_config c;
  c.add(1, u"two\r\nlines");
  c.add(2, u"next");
  EXPECT_TRUE(c.save(dir / "c.ncf").saved);
  Net_config back;
  ASSERT_TRUE(back.load(dir / "c.ncf").read());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.description(0), u"two  lines");
  EXPECT_EQ(back.address(1), 2u);
}

struct Load_case {
  const char* name;
  std::string bytes;
  std::vector<Net_config::Node> nodes;
};

class Net_config_load : public ::testing::TestWithParam<Load_case> {};

TEST_P(Net_config_load, Entries) {
  Temp_dir dir;
  write_bytes(dir / "c.ncf", GetParam().bytes);
  Net_config c;
  c.add(0x99, u"before");  // an existing file replaces the content
  const Ksv::Load_result r = c.load(dir / "c.ncf");
  EXPECT_TRUE(r.read()) << r.reason;
  ASSERT_EQ(c.size(), GetParam().nodes.size());
  for (unsigned i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c.address(i), GetParam().nodes[i].address) << i;
    EXPECT_TRUE(c.description(i) == GetParam().nodes[i].description) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Net_config_load,
    ::testing::Values(
        Load_case{"ThreeLinesIgnoreTheOddOne",
                  kMark + le(u"1A2B\r\nBath\r\n0010\r\n"),
                  {{0x1A2B, u"Bath"}}},
        Load_case{"DuplicateAddressDropped",
                  kMark + le(u"1a2b\r\nfirst\r\n0x1A2B\r\nsecond\r\n"),
                  {{0x1A2B, u"first"}}},
        Load_case{"UnconvertedAddressesBecomeZero",
                  kMark + le(u"12G4\r\na\r\n1A2B \r\nb\r\n\r\nc\r\n 77\r\nd\r\n"),
                  {{0, u"a"}, {0x77, u"d"}}},
        Load_case{"NoMarkReadsTheSame", le(u"00000001\r\nx\r\n"), {{1, u"x"}}},
        Load_case{"LoneCrAndLoneLf",
                  kMark + le(u"1\rone\n2\r\ntwo\r3\n\nfour"),
                  {{1, u"one"}, {2, u"two"}, {3, u""}}},
        Load_case{"LastLineWithoutEnding", kMark + le(u"5\r\nfive"), {{5, u"five"}}},
        Load_case{"EndingAtTheEndStartsNoLine", kMark + le(u"5\r\n\r\n6\r\n"), {{5, u""}}},
        Load_case{"OddTrailingByteIsDropped", kMark + le(u"5\r\nab") + "c", {{5, u"ab"}}},
        Load_case{"EmptyRowPairsOfTheDialog",
                  kMark + le(u"0000001A\r\nA\r\n\r\n\r\n0000001B\r\nB\r\n"),
                  {{0x1A, u"A"}, {0, u""}, {0x1B, u"B"}}},
        Load_case{"EmptyFile", "", {}},
        // What editors save: the same configuration in every encoding the reader knows.
        Load_case{"Utf8WithMark",
                  kMark8 + "0000001A\r\nБаня №1\r\n1B\nx\n",
                  {{0x1A, u"Баня №1"}, {0x1B, u"x"}}},
        Load_case{"Utf8WithoutMark", "0000001A\r\nБаня №1\r\n", {{0x1A, u"Баня №1"}}},
        Load_case{
            "Utf16BeWithMark", kMarkBe + be(u"0000001A\r\nБаня №1\r\n"), {{0x1A, u"Баня №1"}}},
        Load_case{"Utf16BeWithoutMark", be(u"1A\r\nБаня\r\n"), {{0x1A, u"Баня"}}},
        Load_case{
            "SurrogatePairsAreKept", kMark + le(u"1A\r\n\U0001F321\r\n"), {{0x1A, u"\U0001F321"}}},
        // A character whose low byte is zero (U+0400) does not turn LE into BE.
        Load_case{"Utf16LeWithoutMarkZeroLowByte",
                  le(u"0000001A\r\n\u0400\u0400\r\n"),
                  {{0x1A, u"\u0400\u0400"}}},
        // Nor do many of them (CJK text): where the line ends fall decides the byte order.
        Load_case{"Utf16WithoutMarkManyZeroLowBytes",
                  le(u"1A\r\n" + std::u16string(12, u'\u4E00') + u"\r\n"),
                  {{0x1A, std::u16string(12, u'\u4E00')}}},
        Load_case{"Utf16BeWithoutMarkManyZeroLowBytes",
                  be(u"1A\r\n" + std::u16string(12, u'\u0100') + u"\r\n"),
                  {{0x1A, std::u16string(12, u'\u0100')}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Missing, too large or a folder: the content stays; only a file that exists and cannot be read
// has a reason, "<path>: <why>".
TEST(Net_config, ALoadThatReadsNothingKeepsTheContent) {
  Temp_dir dir;
  write_bytes(dir / "big.ncf", kMark + std::string(Ksv::Ranges::max_net_config_file, 'A'));
  const struct {
    const char* name;
    Ksv::Load_result::State state;
  } cases[] = {
      {"missing.ncf", Ksv::Load_result::State::missing},
      {"big.ncf", Ksv::Load_result::State::unreadable},
      {"", Ksv::Load_result::State::unreadable},  // the folder itself
  };
  for (const auto& k : cases) {
    Net_config c;
    c.add(7, u"seven");
    const std::filesystem::path path = dir / k.name;
    const Ksv::Load_result r = c.load(path);
    EXPECT_EQ(r.state, k.state) << k.name;
    EXPECT_EQ(r.failed(), !r.reason.empty()) << k.name << ": " << r.reason;
    if (r.failed()) {
      EXPECT_EQ(r.reason.rfind(path.string() + ": ", 0), 0u) << r.reason;
    }
    EXPECT_EQ(c.size(), 1u) << k.name;
  }
}

TEST(Config_lines, HelpersRoundTrip) {
  const std::vector<std::u16string> lines = {u"00001A2B", u"", u"Bath 1", u"x"};
  EXPECT_EQ(Ksv::read_config_lines(Ksv::config_file_bytes(lines)), lines);
  EXPECT_EQ(Ksv::config_file_bytes({}), kMark);
  EXPECT_EQ(Ksv::read_config_lines(kMark), std::vector<std::u16string>{});
  // One line, no mark: five zero bytes to one is a clear majority (four to one is not, below).
  EXPECT_EQ(Ksv::read_config_lines(le(u"1A2B3") + be(u"C")),
            std::vector<std::u16string>{u"1A2B3\u4300"});
}

std::string random_bytes(std::size_t n) {
  std::mt19937 rng(20261231);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

// Bytes that are no text the reader knows: the load tells them not understood and the
// configuration stays as it was, so that nothing empty is written over the user's file.
TEST(Net_config, TextNotUnderstoodIsReportedAndChangesNothing) {
  const std::string cases[] = {
      "0000001A\r\n\xC0\xAF\r\n",         // overlong UTF-8, no mark
      kMark8 + "1A\r\n\xED\xA0\x80\r\n",  // an encoded surrogate after the UTF-8 mark
      std::string("1\0\0"
                  "2\r\0\0\n",
                  8),      // zero bytes at both offsets alike
      "\x80\x81\x82\x83",  // no zero byte, not UTF-8
      // Lone surrogates, as in random bytes: refused like ill-formed UTF-8.
      kMark + le(u"1A\r\n\xD800x\r\n"),
      kMark + le(u"1A\r\n\xDC00\xD800"),
      kMarkBe + be(u"1A\r\n\xD800"),
      le(u"1A\r\nab\xDC00\r\n"),
      // One line without a mark: the zero bytes need a clear (more than four to one) majority.
      le(u"1A2B") + be(u"C"),
      be(u"1A2B") + le(u"C"),
      random_bytes(100000),
  };
  Temp_dir dir;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(&bytes - cases);
    EXPECT_FALSE(Ksv::read_config_lines(bytes).has_value());
    write_bytes(dir / "c.ncf", bytes);
    Net_config c;
    c.add(7, u"seven");
    const Ksv::Load_result r = c.load(dir / "c.ncf");
    EXPECT_EQ(r.state, Ksv::Load_result::State::not_understood);
    EXPECT_EQ(r.reason, (dir / "c.ncf").string() + ": not a text in UTF-16 or UTF-8");
    EXPECT_EQ(c.size(), 1u);
  }
}

}  // namespace
