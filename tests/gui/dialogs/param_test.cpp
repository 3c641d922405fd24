/*
 * Drives the dialog from its look on each tab to complete request sequences, resets and the
 * resistance calculator. A click on ReadBtn or WriteBtn checks the input and starts a chain of
 * requests paced by the clock; the replies fill the fields, and run() carries the chain to its end
 * before status, prompts and sent() are compared. Variants of one behaviour are rows of a
 * parameter table. Tests with another network configuration call TearDown() and SetUp() again
 * before open().
 */
#include <QGuiApplication>

#include "param_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// --- look of the dialog -----------------------------------------------------------------------

TEST_F(Param_dialog, FirstShowingTakesTheSettings) {
  open();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Настройка параметров термометров"));
  // The settings hold the number 0x1A, which is shown padded to eight hex digits.
  EXPECT_EQ(text("edAddr"), QStringLiteral("0000001A"));
  EXPECT_EQ(text("edPassword"), QStringLiteral("00001234"));
  EXPECT_EQ(w<QLineEdit>("edPassword")->echoMode(), QLineEdit::Password);
  // A star for every character, not the style's bullet.
  EXPECT_EQ(w<QLineEdit>("edPassword")->displayText(), QStringLiteral("********"));
  EXPECT_EQ(w<QLineEdit>("edAddr")->maxLength(), 8);
  EXPECT_EQ(w<QLineEdit>("edPassword")->maxLength(), 8);
  // Timing {250, 300} gives 350 here and {500, 100} gives 550 in the next test: both are the
  // larger value plus 50.
  EXPECT_EQ(dlg->timer_interval(), 350u);
  EXPECT_EQ(dlg->height(), 400);
  EXPECT_EQ(text("edRo1"), QStringLiteral("100"));
  EXPECT_EQ(dlg->ro2_text(), QStringLiteral("200"));
  EXPECT_EQ(status(), QString());
  EXPECT_FALSE(w<QProgressBar>("Progress")->isVisible());
}

TEST_F(Param_dialog, WithoutServiceShorterAndNoPanel) {
  settings.app.service = false;
  settings.net_params.broadcast = -1;
  settings.timing = {500, 100};
  // Built directly, because open() would also show the dialog and the texts before the first
  // showing would be gone.
  dlg = std::make_unique<TParamFrm>(nullptr, prompts, *link, stats, clock, settings);
  // Before the first showing the reference fields hold their initial texts.
  EXPECT_EQ(dlg->ro1_text(), QStringLiteral("500.136"));
  open();
  EXPECT_EQ(dlg->height(), 326);
  // A broadcast setting of -1 appears as the address with all 32 bits set.
  EXPECT_EQ(text("edAddr"), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(dlg->timer_interval(), 550u);
  tab(1);
  // Tab 1 is where service mode shows this panel, so hiding it here is due to the setting and not
  // to the tab.
  EXPECT_FALSE(w<QWidget>("ServicePnl")->isVisible());
}

// What one tab is expected to show. Only the first "visible" labels are set; the others stay null
// and must not be read.
struct Tab_look {
  int tab;
  const char* labels[4];
  int visible;
  bool read, write, masked, read_only;
  bool hint;
};
class Param_tabs : public Param_dialog, public ::testing::WithParamInterface<Tab_look> {};
TEST_P(Param_tabs, LabelsFieldsAndButtons) {
  const Tab_look& t = GetParam();
  open();
  tab(t.tab);
  // All tabs share the same four label and field pairs, so each pair is checked, the ones meant to
  // be hidden too.
  for (int i = 0; i < 4; ++i) {
    const auto* label = w<QLabel>(("st" + std::to_string(i + 1)).c_str());
    EXPECT_EQ(label->isVisible(), i < t.visible) << i;
    EXPECT_EQ(ed(i + 1)->isVisible(), i < t.visible) << i;
    if (i < t.visible) {
      EXPECT_EQ(label->text(), QString::fromUtf8(t.labels[i]));
    }
    // The hint belongs to the tab and not to single fields, so it is compared on hidden fields as
    // well.
    EXPECT_EQ(
        ed(i + 1)->toolTip(),
        t.hint ? QStringLiteral("Ctrl+D установить значения коэфф. по умолчанию") : QString());
  }
  EXPECT_EQ(w<QPushButton>("ReadBtn")->isEnabled(), t.read);
  EXPECT_EQ(w<QPushButton>("WriteBtn")->isEnabled(), t.write);
  EXPECT_EQ(ed(1)->echoMode() == QLineEdit::Password, t.masked);
  // setText() also works on a read-only field, so the same step serves all rows. The mask shows
  // one star per character: "CAFE" gives four.
  ed(1)->setText("CAFE");
  EXPECT_EQ(ed(1)->displayText(), t.masked ? QStringLiteral("****") : QStringLiteral("CAFE"));
  EXPECT_EQ(ed(1)->isReadOnly(), t.read_only);
  EXPECT_EQ(w<QWidget>("ServicePnl")->isVisible(), t.tab == 1);
}
// The address and password tabs can only be written and the signature tab can only be read, with
// its field locked. The default-value hint belongs to tab 0 alone.
INSTANTIATE_TEST_SUITE_P(
    Table, Param_tabs,
    ::testing::Values(Tab_look{0, {"Ro=", "A=", "B=", "C="}, 4, true, true, false, false, true},
                      Tab_look{1, {"A=", "B="}, 2, true, true, false, false, false},
                      Tab_look{2, {"Адрес"}, 1, false, true, false, false, false},
                      Tab_look{3, {"Пароль"}, 1, false, true, true, false, false},
                      Tab_look{4, {"Сигнатура"}, 1, true, false, false, true, false}));

// Field 1 is one widget on every tab, so the dialog has to store its text on leaving a tab and
// bring it back on return.
TEST_F(Param_dialog, FieldTextsKeptPerTabAndAcrossShowings) {
  open();
  ed(1)->setText("t0");
  tab(2);
  EXPECT_EQ(ed(1)->text(), QString());
  ed(1)->setText("2B");
  tab(0);
  EXPECT_EQ(ed(1)->text(), QStringLiteral("t0"));
  set("edAddr", "2B");
  tab(2);
  // Closing only hides the dialog. The following open() shows the same object, still on tab 2.
  dlg->reject();
  EXPECT_FALSE(dlg->isVisible());
  open();
  EXPECT_EQ(ed(1)->text(), QStringLiteral("2B"));
  // The address stays as typed, without padding: the settings are taken at the first showing and
  // not again.
  EXPECT_EQ(text("edAddr"), QStringLiteral("2B"));
  tab(0);
  EXPECT_EQ(ed(1)->text(), QStringLiteral("t0"));
}

TEST_F(Param_dialog, AddressFieldsTakeHexDigitsOnly) {
  open();
  QLineEdit* a = w<QLineEdit>("edAddr");
  a->clear();
  // The letters g, Z and x, the signs and the blank are dropped one by one, the rest keeps its
  // case: "1aB9".
  QTest::keyClicks(a, "1g-Z: aBx9");
  EXPECT_EQ(a->text(), QStringLiteral("1aB9"));
  // The filter must let editing keys through, or a typed digit could not be removed.
  QTest::keyClick(a, Qt::Key_Backspace);
  EXPECT_EQ(a->text(), QStringLiteral("1aB"));
  QLineEdit* p = w<QLineEdit>("edPassword");
  p->clear();
  // All nine characters are valid hex digits; the last one is stopped by the length limit of 8.
  QTest::keyClicks(p, "12345678F");
  EXPECT_EQ(p->text(), QStringLiteral("12345678"));
}

// --- read sequences ---------------------------------------------------------------------------

struct Read_case {
  // The tab selects the request after 01, the requests are the complete expected list, and the
  // fields are the texts from ed1 on.
  int tab;
  Lines requests;
  std::vector<const char*> fields;
};
class Param_reads : public Param_dialog, public ::testing::WithParamInterface<Read_case> {};
TEST_P(Param_reads, FillTheFields) {
  const Read_case& c = GetParam();
  // Both values are exact in binary, so their text form has no rounding in it.
  thermometer().r_coeff[0] = 0.5f;
  thermometer().r_coeff[1] = -1.25f;
  open();
  tab(c.tab);
  ed(1)->setText("old");
  click("ReadBtn");
  // The clock has not moved since the click, so these checks see the state between the first
  // request and its reply.
  EXPECT_TRUE(dlg->sequence_running());
  EXPECT_TRUE(w<QProgressBar>("Progress")->isVisible());
  EXPECT_FALSE(w<QPushButton>("ReadBtn")->isEnabled());
  EXPECT_FALSE(w<QPushButton>("WriteBtn")->isEnabled());
  EXPECT_EQ(ed(1)->text(), QString());  // emptied at the start
  run();
  // An exact match: a repeated or additional request would fail the test too.
  EXPECT_EQ(sent(), c.requests);
  for (std::size_t i = 0; i < c.fields.size(); ++i)
    EXPECT_EQ(ed(static_cast<int>(i) + 1)->text(), QString::fromUtf8(c.fields[i])) << i;
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  EXPECT_FALSE(w<QProgressBar>("Progress")->isVisible());
  EXPECT_TRUE(w<QPushButton>("ReadBtn")->isEnabled());
  EXPECT_TRUE(prompts.records.empty());
  // The dialog had the replies, not the main window.
  EXPECT_TRUE(main_replies.empty());
}
// Each read is 01 followed by one request for the tab: 02, 03 or 04. The first row expects the
// values the simulated thermometer starts with; the signature contains its address.
INSTANTIATE_TEST_SUITE_P(
    Table, Param_reads,
    ::testing::Values(Read_case{0,
                                {"1A 01", "1A 02"},
                                {"1.000000E+03", "3.908300E-03", "-5.775000E-07", "-4.183000E-12"}},
                      Read_case{1, {"1A 01", "1A 03"}, {"5.000000E-01", "-1.250000E+00"}},
                      Read_case{4, {"1A 01", "1A 04"}, {"KSV-SIM-0000001A"}}));

TEST_F(Param_dialog, RequestsArePacedAndDoneOneIntervalAfterTheLast) {
  open();
  set("edAddr", "1A ");  // a trailing blank, as pasted
  click("ReadBtn");
  // The first request leaves within the click, without waiting for the timer, and the blank is
  // gone from the address.
  EXPECT_EQ(sent(), (Lines{"1A 01"}));
  // 349 + 1 makes the 350 of timer_interval(): the second request goes out exactly then and not
  // earlier, even if the reply is in.
  clock.advance(349);
  EXPECT_EQ(sent().size(), 1u);
  clock.advance(1);
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 02"}));
  clock.advance(349);
  // The data has arrived, but success is told only when the interval after the last request is
  // over.
  EXPECT_EQ(status(), QString());
  EXPECT_EQ(ed(1)->text(), QStringLiteral("1.000000E+03"));  // the reply came in between
  clock.advance(1);
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
}

// --- write sequences --------------------------------------------------------------------------

TEST_F(Param_dialog, WriteTCoeffsAndReadThemBack) {
  open();
  // The blank before 0.0039 is deliberate: it is accepted and does not reach the request.
  const char* values[4] = {"500.136", " 0.0039", "-5.8E-7", "0"};
  for (int i = 0; i < 4; ++i) ed(i + 1)->setText(values[i]);
  click("WriteBtn");
  run();
  // The order is fixed: 01, the password with 07, the data with 08, then 05 to apply it, and a
  // read like that of ReadBtn. The password appears in the log as stars.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 07 ********",
                           "1A 08 5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00", "1A 05",
                           "1A 01", "1A 02"}));
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  // 500.136 has no exact binary form, so the comparison allows for float rounding.
  EXPECT_FLOAT_EQ(thermometer().t_coeff[0], 500.136f);
  // The field held " 0.0039" before, so this text shows that the final read replaced what was
  // typed.
  EXPECT_EQ(ed(2)->text(), QStringLiteral("3.900000E-03"));
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(Param_dialog, WriteRCoeffs) {
  open();
  tab(1);
  ed(1)->setText("1.5");
  ed(2)->setText("-2");
  click("WriteBtn");
  run();
  // As on the T tab, but with 09 carrying two values and 03 reading them back.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 07 ********", "1A 09 1.500000E+00 -2.000000E+00", "1A 05",
                           "1A 01", "1A 03"}));
  EXPECT_FLOAT_EQ(thermometer().r_coeff[0], 1.5f);
  EXPECT_EQ(ed(1)->text(), QStringLiteral("1.500000E+00"));
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
}

TEST_F(Param_dialog, WriteAddressAppliesAtTheNewAddress) {
  open();
  tab(2);
  ed(1)->setText("3c");
  click("WriteBtn");
  run();
  // From 06 on the thermometer answers at the new address, so 05 and the closing 01 must go to 3C.
  // The lower-case input is sent in capitals.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 07 ********", "1A 06 3C", "3C 05", "3C 01"}));
  EXPECT_EQ(thermometer().address, 0x3Cu);
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(Param_dialog, WritePasswordNeverLogsEitherPassword) {
  open();
  tab(3);
  ed(1)->setText("BEEF");
  click("WriteBtn");
  run();
  // 07 carries the old password and 0A the new one, and both are masked. The closing 01 is not
  // followed by a read of data, since a password is not read back.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 07 ********", "1A 0A ********", "1A 05", "1A 01"}));
  EXPECT_EQ(thermometer().password, 0xBEEFu);
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  // Looks through both directions, so a reply that repeated a password would be found as well.
  for (const auto& line : traffic) {
    EXPECT_EQ(line.find("1234"), std::string::npos) << line;
    EXPECT_EQ(line.find("BEEF"), std::string::npos) << line;
  }
}

// A write to the broadcast address reaches the whole network: asked first, No writes nothing.
TEST_F(Param_dialog, WriteToEveryThermometerAsksFirst) {
  struct Row {
    int tab;
    std::vector<const char*> fields;
  };
  const Row rows[] = {
      {0, {"1000", "0.004", "0", "0"}}, {1, {"1.5", "-2"}}, {2, {"3C"}}, {3, {"BEEF"}}};
  for (const Row& r : rows) {
    for (const Prompt_service::Answer answer :
         {Prompt_service::Answer::no, Prompt_service::Answer::yes}) {
      const bool yes = answer == Prompt_service::Answer::yes;
      // Each round gets a new dialog, so no typed text is carried over, and the old one is gone
      // before the traffic is cleared.
      dlg.reset();
      prompts.records.clear();
      traffic.clear();
      open();
      tab(r.tab);
      set("edAddr", "ffffffff");
      for (std::size_t i = 0; i < r.fields.size(); ++i)
        ed(static_cast<int>(i) + 1)->setText(r.fields[i]);
      // The question is asked during the click, so its answer has to be queued beforehand.
      prompts.answers.push_back(answer);
      click("WriteBtn");
      run();
      ASSERT_FALSE(prompts.records.empty()) << r.tab;
      // Only the first prompt is judged. After a yes the sequence runs on, and its own end may add
      // another.
      EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::warning) << r.tab;
      EXPECT_EQ(prompts.records[0].text,
                QStringLiteral("Записать во все термометры сети (адрес FFFFFFFF)?"))
          << r.tab;
      // Only the first request is compared: it proves that the yes started the write at the
      // broadcast address.
      if (yes) {
        ASSERT_FALSE(sent().empty()) << r.tab;
        EXPECT_EQ(sent()[0], "FFFFFFFF 01") << r.tab;
      } else {
        EXPECT_TRUE(sent().empty()) << r.tab;
        // After a no the button is usable at once, as no sequence was started.
        EXPECT_TRUE(w<QPushButton>("WriteBtn")->isEnabled()) << r.tab;
      }
    }
  }
  // A read of the broadcast address is not asked about (a write elsewhere is not either: above).
  dlg.reset();
  prompts.records.clear();
  traffic.clear();
  open();
  set("edAddr", "FFFFFFFF");
  click("ReadBtn");
  run();
  EXPECT_EQ(sent()[0], "FFFFFFFF 01");
  // The read itself may end in a prompt, so the list need not be empty; only the question, which
  // names the address, must be absent.
  for (const auto& record : prompts.records)
    EXPECT_FALSE(record.text.contains(QStringLiteral("FFFFFFFF")));
}

TEST_F(Param_dialog, WrongPasswordStopsTheWrite) {
  // Differs from the 1234 that the dialog takes from the settings, so the thermometer refuses 07.
  thermometer().password = 0x9999;
  open();
  ed(1)->setText("1000");
  ed(2)->setText("0.004");
  ed(3)->setText("0");
  ed(4)->setText("0");
  click("WriteBtn");
  run();
  // The sequence ends at the refused 07. The coefficients are not sent, and the stored A is still
  // 3.9083e-3 below.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 07 ********"}));
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral(
                "Статус обмена с устройством: неверный пароль, отказано в доступе")});
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  EXPECT_EQ(status(), QStringLiteral("Ошибка"));
  EXPECT_FALSE(w<QProgressBar>("Progress")->isVisible());
  EXPECT_TRUE(w<QPushButton>("WriteBtn")->isEnabled());
  EXPECT_FLOAT_EQ(thermometer().t_coeff[1], 3.9083e-3f);
  EXPECT_FALSE(dlg->sequence_running());
}

TEST_F(Param_dialog, TimeoutFailsTheSequence) {
  open();
  set("edAddr", "77");  // nobody answers there
  click("ReadBtn");
  run();
  // One request only: after the timeout the sequence neither repeats it nor goes on to 02.
  EXPECT_EQ(sent(), (Lines{"77 01"}));
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("Истекло время ожидания ответа.\r\nПовторите попытку")});
  EXPECT_EQ(status(), QStringLiteral("Ошибка"));
}

TEST_F(Param_dialog, NoAdapterFailsAtOnce) {
  // The adapter object stays and only its device is gone. The failure comes within the click, so
  // no run() is needed here.
  link->set_device(nullptr);
  open();
  click("ReadBtn");
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Не выбран адаптер сети")});
  EXPECT_EQ(status(), QStringLiteral("Ошибка"));
  EXPECT_TRUE(sent().empty());
}

// One refused input. The text in "field" goes into ed1, and "write" selects the button to click.
struct Input_case {
  int tab;
  const char* addr;
  const char* pass;
  const char* field;
  bool write;
  const char* message;
};
class Param_inputs : public Param_dialog, public ::testing::WithParamInterface<Input_case> {};
TEST_P(Param_inputs, RefusedWithTheirMessageAndNothingSent) {
  const Input_case& c = GetParam();
  open();
  tab(c.tab);
  set("edAddr", c.addr);
  set("edPassword", c.pass);
  // The other fields get a valid number, so the message can only come from the input under test.
  for (int i = 1; i <= 4; ++i) ed(i)->setText("1");
  ed(1)->setText(c.field);
  click(c.write ? "WriteBtn" : "ReadBtn");
  EXPECT_EQ(prompts.texts(), QStringList{QString::fromUtf8(c.message)});
  EXPECT_TRUE(sent().empty());
  // Input is checked before the fields are emptied, so the refused text is still there to correct.
  EXPECT_EQ(ed(1)->text(), QString::fromUtf8(c.field));
  EXPECT_FALSE(dlg->sequence_running());
}
// An address of blanks counts as empty. In "1,5," the second comma spoils the number, and 1e39 is
// above the float limit of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Table, Param_inputs,
    ::testing::Values(
        Input_case{0, "", "1", "1", false, "Неверный сетевой адрес"},
        Input_case{0, "  ", "1", "1", true, "Неверный сетевой адрес"},
        Input_case{0, "1A", "", "1", true, "Пароль содержит недопустимые символы"},
        Input_case{0, "1A", "1", "1,5,", true, "Неверный формат коэффициентов"},
        Input_case{1, "1A", "1", "1e39", true, "Неверный формат коэффициентов"},
        Input_case{2, "1A", "1", "", true, "Новый адрес содержит недопустимые символы"},
        Input_case{3, "1A", "1", "xyz", true, "Новый пароль содержит недопустимые символы"}));

// --- resets and device status ------------------------------------------------------------------

TEST_F(Param_dialog, SoftResetAfterApplyIsAccepted) {
  // The fixture has already built a network without faults, which is taken down before the changed
  // configuration comes in.
  TearDown();
  Sim_config c = quiet_config();
  c.apply_reset_rate = 1;  // every 05 answered "01 10"
  SetUp(c);
  open();
  tab(3);
  ed(1)->setText("42");
  click("WriteBtn");
  run();
  EXPECT_TRUE(prompts.records.empty());
  EXPECT_EQ(status(), QStringLiteral("Выполнено"));
  // All five requests of a password write went out, so the reset reported for 05 did not break the
  // sequence.
  EXPECT_EQ(sent().size(), 5u);
  const auto e = stats.entries();
  ASSERT_EQ(e.size(), 1u);
  // Accepted does not mean ignored: the reset still counts in the statistics.
  EXPECT_EQ(e[0].soft, 1u);
}

TEST_F(Param_dialog, ExternalResetIsRefusedAndCounted) {
  TearDown();
  Sim_config c = quiet_config();
  c.faults.reset = 1;  // every reply a reset report, cause ext
  c.faults.reset_bits = 0x01;
  SetUp(c);
  open();
  click("ReadBtn");
  run();
  // The reset in the reply to 01 only counts; the one to 02 fails the read.
  EXPECT_EQ(sent(), (Lines{"1A 01", "1A 02"}));
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Неожиданный сброс устройства")});
  const auto e = stats.entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].address, 0x1Au);
  // Both replies were reset reports and each one counts, including the first, which did not stop
  // the read.
  EXPECT_EQ(e[0].ext, 2u);
}

TEST_F(Param_dialog, StatusWithoutTextGivesTheBareMessage) {
  TearDown();
  Sim_config c = quiet_config();
  c.faults.status_error = 1;
  c.faults.error_status = 7;
  SetUp(c);
  open();
  tab(4);
  click("ReadBtn");
  run();
  // Status 7 has no text of its own, so the message ends after the colon.
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Статус обмена с устройством: ")});
  EXPECT_EQ(status(), QStringLiteral("Ошибка"));
}

// --- the link's reply handler -----------------------------------------------------------------

TEST_F(Param_dialog, ReplyHandlerHeldWhileShownAndGivenBack) {
  open();
  // Closing returns the reply handler to its former holder, which the next send proves.
  dlg->reject();
  // Back with the main window: its handler sees the reply.
  ASSERT_EQ(link->send("1A 01"), 0);
  run();
  ASSERT_EQ(main_replies.size(), 1u);
  // The fixture's handler puts the result code before the reply: "0" is the code, and the rest is
  // the answer to 01.
  EXPECT_EQ(main_replies[0].rfind("0 1A 01 00", 0), 0u);
  // Shown again: the dialog has it.
  open();
  ASSERT_EQ(link->send("1A 01"), 0);
  run();
  // The count stays at 1, so this second reply went to the dialog.
  EXPECT_EQ(main_replies.size(), 1u);
  dlg->reject();
  EXPECT_FALSE(link->claimed()) << "given back";
}

TEST_F(Param_dialog, ClosingStopsARunningSequence) {
  open();
  tab(3);
  ed(1)->setText("42");
  click("WriteBtn");
  EXPECT_EQ(sent(), (Lines{"1A 01"}));
  // No time has passed since the click, so the first request is still unanswered when the window
  // closes.
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->sequence_running());
  run();
  // Nothing more went out; the reply to the request already out reached the main window.
  EXPECT_EQ(sent(), (Lines{"1A 01"}));
  // The dialog had already given the handler back when this late reply came, so nothing in the
  // closed dialog acts on it.
  ASSERT_EQ(main_replies.size(), 1u);
  // The write stopped before 07, so the thermometer keeps its old password.
  EXPECT_EQ(thermometer().password, 0x1234u);
  // The next showing starts idle.
  open();
  EXPECT_EQ(status(), QString());
  EXPECT_TRUE(w<QPushButton>("WriteBtn")->isEnabled());
  EXPECT_FALSE(w<QProgressBar>("Progress")->isVisible());
}

TEST_F(Param_dialog, SwitchingTabsDuringASequenceFollowsTheNewTab) {
  open();
  click("ReadBtn");
  tab(4);
  // The running sequence had disabled both buttons; the new tab sets them by its own rule, here
  // reading only.
  EXPECT_TRUE(w<QPushButton>("ReadBtn")->isEnabled());
  EXPECT_FALSE(w<QPushButton>("WriteBtn")->isEnabled());
  run();
  // The reply to 02 writes into the fields now shown.
  EXPECT_EQ(ed(1)->text(), QStringLiteral("1.000000E+03"));
}

// --- calculator and defaults ------------------------------------------------------------------

struct Calc_case {
  const char *ro1, *ro2, *rx1, *rx2, *a, *b, *message;
};
class Param_calc : public Param_dialog, public ::testing::WithParamInterface<Calc_case> {};
TEST_P(Param_calc, WritesAAndBOnly) {
  const Calc_case& c = GetParam();
  open();
  tab(1);
  // Markers: a refused calculation must leave "a" and "b", and field 3, hidden on this tab, must
  // keep its text either way.
  ed(1)->setText("a");
  ed(2)->setText("b");
  ed(3)->setText("kept3");
  set("edRo1", c.ro1);
  set("edRo2", c.ro2);
  set("edRx1", c.rx1);
  set("edRx2", c.rx2);
  QTest::mouseClick(w<QToolButton>("CalcBtn"), Qt::LeftButton);
  EXPECT_EQ(ed(1)->text(), QString::fromUtf8(c.a));
  EXPECT_EQ(ed(2)->text(), QString::fromUtf8(c.b));
  EXPECT_EQ(ed(3)->text(), QStringLiteral("kept3"));
  // An empty message means that no prompt at all is expected.
  if (*c.message) {
    EXPECT_EQ(prompts.texts(), QStringList{QString::fromUtf8(c.message)});
  } else {
    EXPECT_TRUE(prompts.records.empty());
  }
  EXPECT_TRUE(sent().empty());
}
// A and B solve Ro = A * Rx + B for both pairs. In the second row 99 gives 100 and 199 gives 200,
// so A = 1 and B = 1. In the comma row A = (200 - 100) / (3.5 - 1.5) = 50 and B = 100 - 50 * 1.5 =
// 25. Equal Rx values would divide by zero and are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Param_calc,
    ::testing::Values(Calc_case{"100", "200", "101", "202", "9.900990E-01", "0.000000E+00", ""},
                      Calc_case{" 100", "200 ", "99", "199", "1.000000E+00", "1.000000E+00", ""},
                      Calc_case{"100", "200", "150", "150", "a", "b",
                                "Измеренные сопротивления Rx1 и Rx2 не должны совпадать"},
                      // The decimal comma of the users' locale is the point.
                      Calc_case{"100,0", "200", "1,5", "3,5", "5.000000E+01", "2.500000E+01", ""},
                      Calc_case{"100", "200", "1.5.", "199", "a", "b",
                                "Какое-то значение сопротивления - неверное число: Rx1"},
                      Calc_case{"100", "200", "99", "", "a", "b",
                                "Какое-то значение сопротивления - неверное число: Rx2"}));

// The field named in the message is the one to correct: it has the focus, its text selected.
TEST_F(Param_dialog, CalculatorErrorFocusesTheWrongField) {
  open();
  dlg->activateWindow();
  // hasFocus() is true only in the active window, and activation may take a while on some
  // desktops.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 60000));
  set("edRo2", "2OO");
  QTest::mouseClick(w<QToolButton>("CalcBtn"), Qt::LeftButton);
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("Какое-то значение сопротивления - неверное число: Ro2")});
  EXPECT_TRUE(w<QLineEdit>("edRo2")->hasFocus());
  // The text contains the letter O in place of zeros. With all of it selected, the next key typed
  // replaces it.
  EXPECT_EQ(w<QLineEdit>("edRo2")->selectedText(), QStringLiteral("2OO"));
}

// Coefficients typed with a comma go out with the point; the reference resistance is kept in
// ksvmon.ini with the point too.
TEST_F(Param_dialog, DecimalCommaInCoefficientsAndReferences) {
  open();
  const char* values[4] = {"500,136", "0,0039", "-5,8E-7", "0"};
  for (int i = 0; i < 4; ++i) ed(i + 1)->setText(values[i]);
  set("edRo1", "100,25");
  click("WriteBtn");
  run();
  // A fatal check, because the third request is indexed below.
  ASSERT_GE(sent().size(), 3u);
  EXPECT_EQ(sent()[2], "1A 08 5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00");
  EXPECT_TRUE(prompts.records.empty());
  // The comma in "100,25" becomes a point although no calculation was made with the value.
  EXPECT_EQ(dlg->ro1_text(), QStringLiteral("100.25"));
}

TEST_F(Param_dialog, CtrlDFillsTheDefaultsOnTheTTabOnly) {
  open();
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 60000));
  // The shortcut is sent to field 1, so that field gets the focus first, as it would have for a
  // user.
  ed(1)->setFocus();
  QTest::keyClick(ed(1), Qt::Key_D, Qt::ControlModifier);
  // The defaults appear in the text form and equal the values the simulated thermometer starts
  // with, although no read was made.
  EXPECT_EQ(ed(1)->text(), QStringLiteral("1.000000E+03"));
  EXPECT_EQ(ed(2)->text(), QStringLiteral("3.908300E-03"));
  EXPECT_EQ(ed(3)->text(), QStringLiteral("-5.775000E-07"));
  EXPECT_EQ(ed(4)->text(), QStringLiteral("-4.183000E-12"));
  tab(1);
  ed(1)->setText("x");
  // The same widget receives the same keys on tab 1, and its text must stay as it is.
  QTest::keyClick(ed(1), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(ed(1)->text(), QStringLiteral("x"));
}

}  // namespace
