// The record of writes into thermometers (calibration.csv) and the read-back check.

#include "core/params/calibration_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace {

// Binary mode keeps the CR LF endings for comparison. A file that cannot be opened gives an empty
// string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Match_case {
  std::vector<std::string> written, read;
  bool match;
};
class Coeffs_match : public ::testing::TestWithParam<Match_case> {};

TEST_P(Coeffs_match, ComparedAsSinglePrecision) {
  EXPECT_EQ(Ksv::coeffs_match(GetParam().written, GetParam().read), GetParam().match);
}

// Neighbouring floats just above 1 are about 1.2E-07 apart, so 1.00000001 rounds to 1 and matches,
// while 1.0001 stays distinct. A value read back that is not a number, such as "1G", is a
// mismatch.
INSTANTIATE_TEST_SUITE_P(
    Table, Coeffs_match,
    ::testing::Values(
        Match_case{{"5.001360E+02", "3.900000E-03"}, {"5.001360E+02", "3.900000E-03"}, true},
        // Other texts of the same float match.
        Match_case{{"3.900000E-03"}, {"0.0039"}, true},
        Match_case{{"1.000000E+00"}, {"1.00000001"}, true},  // below float resolution
        Match_case{{"1.000000E+00"}, {"1.000100E+00"}, false},
        Match_case{{"1.0", "2.0"}, {"1.0"}, false},  // fewer values back
        Match_case{{"1.0"}, {"1.0", "7"}, true},     // extra values are not compared
        Match_case{{"1.0"}, {"1G"}, false}));

// A sample write whose second coefficient came back as 3.900390E-03 instead of 3.900000E-03; tests
// change single fields of their own copy.
Ksv::Write_record record() {
  Ksv::Write_record r;
  // Milliseconds since the epoch in UTC, then the offset in minutes: 180 gives the +03:00, and the
  // last three digits give the .123.
  r.time = Wall_time{1798707905123, 180};  // 2026-12-31T12:05:05.123+03:00
  r.address = 0x1A;
  r.what = u"T коэфф.";
  r.written = {"5.001360E+02", "3.900000E-03"};
  r.read_back = {"5.001360E+02", "3.900390E-03"};
  r.outcome = "mismatch";
  return r;
}

TEST(Calibration_record, HeaderOnceThenOneWholeLinePerWrite) {
  Temp_dir dir;
  const auto path = dir / "calibration.csv";
  // An empty return value means the record was written; otherwise it holds the error text.
  ASSERT_EQ(Ksv::append_calibration_record(path, record()), "");
  Ksv::Write_record r = record();
  r.what = u"Пароль";
  // The record says only that the password changed, not what it is.
  r.written = {"password changed"};
  r.read_back.clear();
  // The comma in this outcome forces quotes around the field, while the cleared read_back leaves
  // two commas in a row. Each line also ends in a comma, because the comment is empty.
  r.outcome = "Статус обмена с устройством: неверный пароль, отказано в доступе";
  ASSERT_EQ(Ksv::append_calibration_record(path, r), "");
  EXPECT_EQ(slurp(path),
            "time,address,what,written,read_back,outcome,comment\r\n"
            "2026-12-31T12:05:05.123+03:00,0000001A,T коэфф.,5.001360E+02 3.900000E-03,"
            "5.001360E+02 3.900390E-03,mismatch,\r\n"
            "2026-12-31T12:05:05.123+03:00,0000001A,Пароль,password changed,,"
            "\"Статус обмена с устройством: неверный пароль, отказано в доступе\",\r\n");
}

TEST(Calibration_record, SymbolicLinkRefusedAndItsTargetUntouched) {
  Temp_dir dir;
  std::ofstream(dir / "elsewhere") << "keep\n";
  std::filesystem::create_symlink(dir / "elsewhere", dir / "calibration.csv");
  // The append must report an error instead of writing through the link.
  EXPECT_NE(Ksv::append_calibration_record(dir / "calibration.csv", record()), "");
  EXPECT_EQ(slurp(dir / "elsewhere"), "keep\n");
  // An existing file without a header (made by hand) gets none in the middle.
  std::ofstream(dir / "own.csv", std::ios::binary) << "x\r\n";
  ASSERT_EQ(Ksv::append_calibration_record(dir / "own.csv", record()), "");
  // rfind with position 0 can match only at the start, so this checks that the new record directly
  // follows the old line, with no header between them.
  EXPECT_EQ(slurp(dir / "own.csv").rfind("x\r\n2026-12-31T12:05:05.123+03:00,", 0), 0u);
}

TEST(Calibration_record, FitCommentQuotedInItsColumn) {
  Ksv::Write_record r = record();
  // Commas put the comment in quotes, and the line break becomes a space, so that one record stays
  // one line of the file.
  r.comment = "fit t,R,residual_mK: 0,100,0.012; RMS 0.012 mK\nmax";
  EXPECT_EQ(Ksv::calibration_csv_line(r),
            "2026-12-31T12:05:05.123+03:00,0000001A,T коэфф.,5.001360E+02 3.900000E-03,"
            "5.001360E+02 3.900390E-03,mismatch,"
            "\"fit t,R,residual_mK: 0,100,0.012; RMS 0.012 mK max\"\r\n");
}

// A file of the version without the comment column: every line gets its empty field, once, and
// nothing of the old lines is lost.
TEST(Calibration_record, OlderFileGetsTheCommentColumn) {
  Temp_dir dir;
  const auto path = dir / "calibration.csv";
  std::ofstream(path, std::ios::binary)
      << "time,address,what,written,read_back,outcome\r\n"
         "2026-12-30T10:00:00.000+03:00,0000001A,Адрес,0000003C,,ok\r\n"
         "2026-12-30T10:01:00.000+03:00,0000003C,Пароль,password changed,,\"a, b\"\r\n";
  // Adding the column changes lines already in the file, so the owner-only mode is set here to
  // check that it survives.
  std::filesystem::permissions(path, std::filesystem::perms(0600));
  Ksv::Write_record r = record();
  r.comment = "fit";
  ASSERT_EQ(Ksv::append_calibration_record(path, r), "");
  // The second append meets a file already converted and must not add another comma to the old
  // lines.
  ASSERT_EQ(Ksv::append_calibration_record(path, r), "");
  // The old line ending in "a, b" gains its empty field after the closing quote; the comma inside
  // the quotes is no column boundary.
  EXPECT_EQ(slurp(path),
            "time,address,what,written,read_back,outcome,comment\r\n"
            "2026-12-30T10:00:00.000+03:00,0000001A,Адрес,0000003C,,ok,\r\n"
            "2026-12-30T10:01:00.000+03:00,0000003C,Пароль,password changed,,\"a, b\",\r\n" +
                Ksv::calibration_csv_line(r) + Ksv::calibration_csv_line(r));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600));
}

}  // namespace
