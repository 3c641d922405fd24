/*
 * Holds Ini_file to exact behaviour: how text is split into sections, keys and values, and which
 * bytes text() gives after edits. In the cases that stay in memory, text goes in through parse, is
 * read or changed by section and key, and comes out through typed reads or text(). The disk cases
 * run load, save and update in a Temp_dir and compare raw bytes, load states, reasons or
 * permissions. Text that was not written to has to survive unchanged, so many checks compare the
 * whole file rather than one value.
 */
#include "core/settings/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/fileio/atomic_file.h"
#include "core/settings/setting_ranges.h"
#include "support/temp_dir.h"

namespace {

Ini_file ini_of(const std::string& text) {
  Ini_file ini;
  ini.parse(text);
  return ini;
}

struct Int_case {
  const char* value;
  std::int32_t expected;  // kDef when the value is not an integer
};
// Must differ from the integers the table expects; otherwise a fallback would look like a parsed
// value.
constexpr std::int32_t kDef = -7;
class Ini_int : public ::testing::TestWithParam<Int_case> {};

TEST_P(Ini_int, ValueForms) {
  // The value is pasted in unquoted, so the blanks of " 42 " reach the parser as part of the line.
  const Ini_file ini = ini_of(std::string("[S]\r\nk=") + GetParam().value + "\r\n");
  EXPECT_EQ(ini.read_int("S", "k", kDef), GetParam().expected);
}

// Hex with 0x or $ may fill 32 bits and is then taken as signed, so $ffffffff gives -1, while
// 0x100000000 needs a 33rd bit and falls back. Decimals must fit the signed range: 2147483647 is
// read, 2147483648 is not. Trailing characters, a bare prefix or a lone sign also give the
// default. The lowest value is spelled -2147483647 - 1 to stay within int arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Table, Ini_int,
    ::testing::Values(Int_case{"12", 12}, Int_case{"-5", -5}, Int_case{"+5", 5},
                      Int_case{"0x1A", 26}, Int_case{"0X1a", 26}, Int_case{"$FF", 255},
                      Int_case{"$ffffffff", -1}, Int_case{"0xFFFFFFFF", -1},
                      Int_case{"0x100000000", kDef}, Int_case{"2147483647", 2147483647},
                      Int_case{"2147483648", kDef}, Int_case{"-2147483648", -2147483647 - 1},
                      Int_case{" 42 ", 42}, Int_case{"12abc", kDef}, Int_case{"", kDef},
                      Int_case{"1.5", kDef}, Int_case{"0x", kDef}, Int_case{"$", kDef},
                      Int_case{"1e3", kDef}, Int_case{"-", kDef}, Int_case{"0x-1", kDef}));

TEST(Ini_file, BooleansAreIntegers) {
  const Ini_file ini = ini_of("[S]\nt=1\nf=0\ntwo=2\nneg=-1\nword=yes\nempty=\n");
  EXPECT_TRUE(ini.read_bool("S", "t", false));
  EXPECT_FALSE(ini.read_bool("S", "f", true));
  EXPECT_TRUE(ini.read_bool("S", "two", false));
  EXPECT_TRUE(ini.read_bool("S", "neg", false));
  // Read with both defaults: a single call could not tell a word parsed as true from a fallback to
  // true.
  EXPECT_TRUE(ini.read_bool("S", "word", true));
  EXPECT_FALSE(ini.read_bool("S", "word", false));
  EXPECT_TRUE(ini.read_bool("S", "empty", true));
  EXPECT_TRUE(ini.read_bool("S", "absent", true));
}

TEST(Ini_file, StringsAreTheRestOfTheLine) {
  // Trailing blanks after USB belong to the value, while blanks around a key name do not belong to
  // the name. Only the first = separates, so Ro1 holds a=b.
  const Ini_file ini = ini_of(
      "; comment=1\r\nk=outside\r\n[PrevSettings]\r\nLastAdapter=KALVOS USB  \r\n"
      "[Calc]\r\nRo1=a=b\r\nRo2=Эталон\r\n  Spaced Key  =x\r\nEmpty=\r\n#k=hash\r\n"
      "[Other]\r\nk=other\r\n");
  EXPECT_TRUE(ini.read_string("PrevSettings", "LastAdapter", u"none") == u"KALVOS USB  ");
  EXPECT_TRUE(ini.read_string("Calc", "Ro1", u"") == u"a=b");
  EXPECT_TRUE(ini.read_string("Calc", "Ro2", u"") == u"Эталон");
  EXPECT_TRUE(ini.read_string("Calc", "Spaced Key", u"") == u"x");
  // A key with nothing after = is present and reads as an empty string; the default is for absent
  // keys only.
  EXPECT_TRUE(ini.has_key("Calc", "Empty"));
  EXPECT_TRUE(ini.read_string("Calc", "Empty", u"def") == u"");
  EXPECT_TRUE(ini.read_string("Calc", "Absent", u"def") == u"def");
  // Comments, keys before any section and keys of other sections are not the key.
  EXPECT_FALSE(ini.has_key("Calc", "k"));
  EXPECT_FALSE(ini.has_key("", "comment"));
  EXPECT_TRUE(ini.read_string("Other", "k", u"") == u"other");
}

TEST(Ini_file, NamesMatchWithoutRegardToCase) {
  const Ini_file ini = ini_of("[chart]\nmaxy=1500\n");
  EXPECT_EQ(ini.read_int("Chart", "MaxY", 2000), 1500);
}

TEST(Ini_file, UnchangedTextIsKeptByteForByte) {
  // No write happens here, so text() must return mixed blank lines, a missing last line end, a
  // byte order mark and even a line that is no key exactly as they came.
  for (const std::string& text :
       {std::string(""), std::string("[A]\r\nk=1\r\n"), std::string("[A]\nk=1\n\n; c\n"),
        std::string("[A]\r\nk=1"), std::string("\xEF\xBB\xBF[A]\r\nk=Ж\r\n"),
        std::string("junk line\r\n[A]\r\n\r\n")}) {
    EXPECT_EQ(ini_of(text).text(), text);
  }
}

TEST(Ini_file, RewriteKeepsEverythingItDoesNotWrite) {
  Ini_file ini = ini_of(
      "; my notes\r\n"
      "[Form]\r\n"
      "width = 1024\r\n"
      "custom=keep me\r\n"
      "\r\n"
      "[Mine]\r\n"
      "x=1\r\n"
      "[App]\r\n"
      "Log=1\r\n");
  // What stands up to and including = is kept and everything after it is replaced: "width = 1024"
  // becomes "width =800", losing the blank after the sign but not the one before it.
  ini.write_int("Form", "width", 800);
  ini.write_int("Form", "height", 600);  // new key: after the section's last non-blank line
  ini.write_bool("App", "Log", false);
  ini.write_string("Calc", "Ro1", u"100.5");  // new section at the end
  // A line break inside a value would start a new line in the file, so \r and \n each become a
  // blank; the pair leaves two.
  ini.write_string("Calc", "Ro2", u"line\r\nbreak");
  EXPECT_EQ(ini.text(),
            "; my notes\r\n"
            "[Form]\r\n"
            "width =800\r\n"
            "custom=keep me\r\n"
            "height=600\r\n"
            "\r\n"
            "[Mine]\r\n"
            "x=1\r\n"
            "[App]\r\n"
            "Log=0\r\n"
            "[Calc]\r\n"
            "Ro1=100.5\r\n"
            "Ro2=line  break\r\n");
  EXPECT_EQ(ini.read_int("Form", "width", 0), 800);
  EXPECT_TRUE(ini.read_string("Calc", "Ro2", u"") == u"line  break");
}

TEST(Ini_file, LfFileStaysLfAndAMissingLastLineEndIsAdded) {
  // Without a line end added after k=1 the new key would run on as "k=1j=2". The added ends are
  // LF, like the one already in the text.
  Ini_file ini = ini_of("[A]\nk=1");
  ini.write_int("A", "j", 2);
  EXPECT_EQ(ini.text(), "[A]\nk=1\nj=2\n");
  // An empty object has no line end to follow, so new lines get CRLF.
  Ini_file fresh;
  fresh.write_int("A", "k", -3);
  EXPECT_EQ(fresh.text(), "[A]\r\nk=-3\r\n");
}

TEST(Ini_file, FileOnDisk) {
  Temp_dir dir;
  Ini_file ini;
  ini.write_string("PrevSettings", "LastAdapter", u"Адаптер 1");
  ASSERT_TRUE(ini.save(dir / "ksvmon.ini").saved);
  std::string bytes;
  // Read back as raw bytes first, so that save is checked without relying on load. The UTF-16
  // value must be on disk as UTF-8, with no byte order mark in front.
  ASSERT_TRUE(Ksv::read_file(dir / "ksvmon.ini", bytes));
  EXPECT_EQ(bytes, "[PrevSettings]\r\nLastAdapter=Адаптер 1\r\n");
  Ini_file back;
  const Ksv::Load_result read = back.load(dir / "ksvmon.ini");
  EXPECT_TRUE(read.read());
  EXPECT_EQ(read.reason, "");
  EXPECT_TRUE(back.read_string("PrevSettings", "LastAdapter", u"") == u"Адаптер 1");
}

// A load that reads nothing leaves what the object held: a missing file with no reason, one that
// cannot be read (too large, a folder) with it.
TEST(Ini_file, ALoadThatReadsNothingChangesNothing) {
  Temp_dir dir;
  // The header's 7 bytes come on top of max_settings_file semicolons, which puts the file just
  // over the limit. The stream is a temporary: it closes at the end of the statement, so the data
  // is on disk before load runs.
  std::ofstream(dir / "big.ini", std::ios::binary)
      << "[App]\r\n"
      << std::string(Ksv::Ranges::max_settings_file, ';');
  const struct {
    const char* name;
    Ksv::Load_result::State state;
  } cases[] = {
      {"missing.ini", Ksv::Load_result::State::missing},
      {"big.ini", Ksv::Load_result::State::unreadable},
      {"", Ksv::Load_result::State::unreadable},  // the folder itself
  };
  for (const auto& c : cases) {
    Ini_file ini = ini_of("[App]\r\nLog=1\r\n");
    const std::filesystem::path path = dir / c.name;
    const Ksv::Load_result r = ini.load(path);
    EXPECT_EQ(r.state, c.state) << c.name;
    // A reason is present exactly when the load failed; a missing file is not a failure and gives
    // none.
    EXPECT_EQ(r.failed(), !r.reason.empty()) << c.name << ": " << r.reason;
    if (r.failed()) {
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // reason begins with the path.
      EXPECT_EQ(r.reason.rfind(path.string() + ": ", 0), 0u) << r.reason;
    }
    EXPECT_EQ(ini.text(), "[App]\r\nLog=1\r\n") << c.name;
  }
}

// An update reads the file again and keeps what others wrote; one that has nothing to write
// writes nothing; a file that cannot be read is never written over from an empty one.
TEST(Ini_file, UpdateKeepsTheFileAndNeverWritesOverOneItCannotRead) {
  Temp_dir dir;
  const std::filesystem::path path = dir / "ksvmon.ini";
  std::ofstream(path, std::ios::binary) << "; mine\r\n[App]\r\nLog=0\r\n";
  // The callback's result tells update whether to save; true asks for the write.
  const auto set_log = [](Ini_file& ini) {
    ini.write_int("App", "Log", 1);
    return true;
  };
  ASSERT_TRUE(Ini_file::update(path, set_log).saved);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(path, bytes));
  EXPECT_EQ(bytes, "; mine\r\n[App]\r\nLog=1\r\n");

  // With no file there is no App/Log key, so the callback returns false. That counts as saved, yet
  // new.ini must not appear.
  const Ksv::Save_result none =
      Ini_file::update(dir / "new.ini", [](Ini_file& ini) { return ini.has_key("App", "Log"); });
  EXPECT_TRUE(none.saved);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.ini"));

  // The file has a valid [App] section, but is too large to load. Had update gone on from an empty
  // object, set_log would have left only a few lines of it.
  const std::string big = "[App]\r\nLog=0\r\n" + std::string(Ksv::Ranges::max_settings_file, ';');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << big;
  const Ksv::Save_result refused = Ini_file::update(path, set_log);
  EXPECT_TRUE(refused.failed());
  EXPECT_EQ(refused.reason.rfind(path.string() + ": larger than ", 0), 0u) << refused.reason;
  ASSERT_TRUE(Ksv::read_file(path, bytes));
  EXPECT_EQ(bytes, big);
}

// The one-pass replacement gives what removing and writing key by key gives.
TEST(Ini_file, ReplacingKeysInOnePassMatchesKeyByKey) {
  // The texts cover no section at all, a missing last line end, comments and blank lines between
  // keys, and a section that occurs twice in different case with x in both.
  const char* files[] = {
      "",
      "[App]\r\nLog=1",
      "[Limits]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[App]\r\nLog=1\r\n",
      "[limits]\nx=1\nkeep=3\n[App]\nx=9\n[LIMITS]\ny=2\nx=4\n",
      "[Limits]\r\n\r\n",
  };
  // The entries cover removal alone, a key that is both dropped and written again, and new keys
  // around it with a line break and non-ASCII text in the values.
  const std::vector<std::pair<std::string, std::u16string>> entries[] = {
      {}, {{"x", u"new"}}, {{"a", u"1"}, {"x", u"2\r\n3"}, {"b", u"Баня"}}};
  const auto drop = [](std::string_view key) { return key == "x" || key == "y"; };
  for (const char* text : files) {
    for (const auto& e : entries) {
      Ini_file one_pass, by_key;
      one_pass.parse(text);
      by_key.parse(text);
      one_pass.replace_keys("Limits", drop, e);
      // Both keys are removed before any is written, the order replace_keys has to match: a
      // rewritten x then lands where a new key would, not on its old line.
      for (const char* key : {"x", "y"}) by_key.remove_key("Limits", key);
      for (const auto& [key, value] : e) by_key.write_string("Limits", key, value);
      EXPECT_EQ(one_pass.text(), by_key.text()) << text << " / " << e.size();
    }
  }
}

}  // namespace

// A settings file holding the remote view's token is readable by its owner only, whatever the
// file it replaced allowed; without a token it keeps the permissions it had.
TEST(Ini_file, ATokenMakesTheFileTheOwnersAlone) {
  Temp_dir dir;
  const auto path = dir.path() / "ksvmon.ini";
  Ini_file ini;
  ini.write_string("App", "Log", u"1");
  ASSERT_TRUE(ini.save(path).saved);
  // Read access for others is granted by hand, so the next save shows whether it carries over the
  // permissions of the file it replaces.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  ASSERT_TRUE(ini.save(path).saved);
  EXPECT_NE(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  ini.write_string("Remote", "Token", u"0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(ini.save(path).saved);
  // The mask leaves out the set-id and sticky bits; of the rest, only the owner's read and write
  // may remain.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
