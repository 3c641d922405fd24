// The check of written coefficients against the final read, and the record of every write in
// calibration.csv, on the simulated network.

#include <fstream>
#include <sstream>

#include "core/log/log.h"
#include "core/text/text.h"
#include "param_fixture.h"
#include "support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Keeps the log lines in memory, where the tests search them for the messages they expect.
struct Lines_view : Log_view {
  std::vector<std::u16string> lines;
  void append_line(const std::u16string& line) override { lines.push_back(line); }
};

class Param_record : public Param_dialog {
 protected:
  void open_recording() {
    open();
    // The fixed time makes whole CSV lines comparable. The first number is in milliseconds and the
    // second is the offset in minutes: 180 appears as +03:00, and the last digits 123 as the
    // fraction .123.
    dlg->set_write_record(&log, csv, [] { return Wall_time{1798707905123, 180}; });
  }
  // Selects the T tab itself and runs the sequence to its end, so the outcome is settled and
  // recorded on return.
  void write_t(const std::array<const char*, 4>& values) {
    tab(0);
    for (int i = 0; i < 4; ++i) ed(i + 1)->setText(values[i]);
    click("WriteBtn");
    run();
  }
  // The CSV lines after the header, which must be the first line.
  Lines csv_lines() const {
    // Read in binary so that "\r\n" survives on every platform, as the split below relies on it.
    std::ifstream in(csv, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    Lines out;
    std::string text = s.str();
    // Only text closed by "\r\n" counts as a line; a cut-off last line is dropped. The step of 2
    // skips the line end itself.
    for (std::size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos;
         pos = end + 2)
      out.push_back(text.substr(pos, end - pos));
    EXPECT_FALSE(out.empty());
    // The check above does not stop the test, so the guard keeps erase() off an empty list when
    // the file is missing.
    if (!out.empty()) {
      EXPECT_EQ(out[0], "time,address,what,written,read_back,outcome,comment");
      out.erase(out.begin());
    }
    return out;
  }
  // Log messages with "coefficients" in them, time stamps cut off.
  Lines mismatch_lines() const {
    Lines out;
    for (const std::u16string& l : view.lines) {
      const std::string s = Ksv::u16_to_utf8(l);
      // The stamp ends at the first tab. For a line without a tab, find() gives npos, and npos + 1
      // wraps to 0, so the whole line is kept.
      if (s.find("coefficients") != std::string::npos) out.push_back(s.substr(s.find('\t') + 1));
    }
    return out;
  }

  // The order matters: log is built from view and folder, and csv from folder, so these two must
  // be declared before them.
  Temp_dir folder;
  Lines_view view;
  Log log{&view, folder.path()};
  std::filesystem::path csv = folder / "calibration.csv";
};

TEST_F(Param_record, MatchingWriteIsRecordedOk) {
  open_recording();
  write_t({"500.136", "0.0039", "-5.8E-7", "0"});
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  EXPECT_TRUE(prompts.records.empty());
  EXPECT_TRUE(mismatch_lines().empty());
  // Written and read-back values are both in the text form, so 0.0039 appears twice as
  // 3.900000E-03. The comment after "ok" is empty.
  EXPECT_EQ(csv_lines(), (Lines{"2026-12-31T12:05:05.123+03:00,0000001A,T коэфф.,"
                                "5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00,"
                                "5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00,ok,"}));
}

TEST_F(Param_record, AlteredCoefficientsAreCaughtLoggedAndRecorded) {
  // The error is relative: 1.5 comes back as 1.5 * 1.0001 = 1.50015, and -2 as -2.0002.
  thermometer().coeff_error = 1e-4;
  open_recording();
  tab(1);
  ed(1)->setText("1.5");
  ed(2)->setText("-2");
  click("WriteBtn");
  run();
  // The requests are those of any write.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 07 ********", "1A 09 1.500000E+00 -2.000000E+00", "1A 05",
                           "1A 01", "1A 03"}));
  EXPECT_EQ(status(), QStringLiteral("Ошибка"));
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  EXPECT_EQ(prompts.records[0].text,
            QStringLiteral("Коэффициенты в термометре не совпадают с записанными"));
  // The fields show what the thermometer holds.
  EXPECT_EQ(ed(1)->text(), QStringLiteral("1.500150E+00"));
  EXPECT_EQ(mismatch_lines(), (Lines{"coefficients mismatch: 0000001A written 1.500000E+00 "
                                     "-2.000000E+00, read 1.500150E+00 -2.000200E+00"}));
  EXPECT_EQ(csv_lines(),
            (Lines{"2026-12-31T12:05:05.123+03:00,0000001A,R коэфф.,"
                   "1.500000E+00 -2.000000E+00,1.500150E+00 -2.000200E+00,mismatch,"}));
  // A mismatch ends the sequence like any other error, and the button is free for another try.
  EXPECT_TRUE(w<QPushButton>("WriteBtn")->isEnabled());
}

TEST_F(Param_record, FailuresAddressAndPasswordWritesAreRecordedWithoutAPassword) {
  open_recording();
  tab(3);
  // This changes the password of 1A, so edPassword must follow before the next write can pass.
  ed(1)->setText("BEEF");
  click("WriteBtn");
  run();
  set("edPassword", "BEEF");
  tab(2);
  ed(1)->setText("3c");
  click("WriteBtn");
  run();
  // The old password no longer opens the thermometer: the write fails with its message.
  set("edAddr", "3C");
  set("edPassword", "1234");
  write_t({"1000", "0.004", "0", "0"});
  EXPECT_EQ(status(), QStringLiteral("Ошибка"));
  set("edAddr", "77");  // nobody answers there
  // Unlike the refused write before it, this one ends by timeout, which gives the second kind of
  // failure text.
  write_t({"1000", "0.004", "0", "0"});
  const Lines lines = csv_lines();
  // Four writes give four records, failed ones included. The check is fatal because the lines are
  // indexed below.
  ASSERT_EQ(lines.size(), 4u);
  // A fixed phrase takes the place of the new password, and the read-back column is empty.
  EXPECT_EQ(lines[0], "2026-12-31T12:05:05.123+03:00,0000001A,Пароль,password changed,,ok,");
  // The record stands under the old address 1A, where the write was sent, with the new one as the
  // written value.
  EXPECT_EQ(lines[1], "2026-12-31T12:05:05.123+03:00,0000001A,Адрес,0000003C,,ok,");
  // On failure the message itself is the outcome. This one contains a comma and is therefore
  // quoted.
  EXPECT_EQ(lines[2],
            "2026-12-31T12:05:05.123+03:00,0000003C,T коэфф.,"
            "1.000000E+03 4.000000E-03 0.000000E+00 0.000000E+00,,"
            "\"Статус обмена с устройством: неверный пароль, отказано в доступе\",");
  // No comma, so no quotes. The line break that the prompt shows in this message is a space here,
  // which keeps the record on one line.
  EXPECT_EQ(lines[3],
            "2026-12-31T12:05:05.123+03:00,00000077,T коэфф.,"
            "1.000000E+03 4.000000E-03 0.000000E+00 0.000000E+00,,"
            "Истекло время ожидания ответа. Повторите попытку,");
  // Both the old and the new password are looked for in every record, including those of the
  // failed writes.
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("1234"), std::string::npos) << l;
    EXPECT_EQ(l.find("BEEF"), std::string::npos) << l;
  }
  EXPECT_TRUE(mismatch_lines().empty());  // a failed write is no mismatch
}

TEST_F(Param_record, WriteStoppedByClosingIsRecordedAndAnUnwritableRecordIsLogged) {
  open_recording();
  tab(3);
  ed(1)->setText("42");
  click("WriteBtn");
  // No time has passed since the click, so the sequence is still at its first request when the
  // window closes.
  dlg->reject();
  run();
  EXPECT_EQ(csv_lines(), (Lines{"2026-12-31T12:05:05.123+03:00,0000001A,Пароль,password changed,,"
                                "Запись прервана закрытием окна,"}));

  std::filesystem::remove(csv);
  std::filesystem::create_directory(csv);  // cannot be opened for writing
  // The same dialog is shown again and still has the log and path given to it by open_recording().
  open();
  write_t({"1000", "0.004", "0", "0"});
  // The failed record does not turn the finished write into an error; it is only told in the log.
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  bool told = false;
  for (const std::u16string& l : view.lines)
    told =
        told || Ksv::u16_to_utf8(l).find("calibration record not written: ") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
