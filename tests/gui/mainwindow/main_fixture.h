/*
 * Puts a real main window into a throwaway directory and lets a test drive it step by step. A test
 * first writes the ini, thermometer and graph files it needs, then calls start(), which builds the
 * simulator, session and window over them. The session and the simulator share one hand-driven
 * clock, so requests, replies and time-outs happen only while a test advances it. Results are read
 * back from the log view as text, from the files, or from the window's own objects.
 */
#pragma once
// The main window on the simulated network, the manual clock and scripted prompts, in a
// temporary program directory.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ini_sections.h"
#include "core/data/graph_file.h"
#include "core/netconfig/net_config.h"
#include "gui/common/prompt_service.h"
#include "gui/graphs/graphs_page.h"
#include "gui/log/log_page.h"
#include "gui/mainwindow/main_dialogs.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/session_host.h"
#include "sim/sim_controller.h"
#include "support/manual_timer_service.h"
#include "support/scripted_limits_prompt.h"
#include "support/scripted_prompt_service.h"

// Dialogs that answer from the test.
struct Fake_dialogs : Main_dialogs {
  std::optional<Net_config> net_answer;
  bool settings_answer = false;
  // Runs after the call is recorded and before the answer is read, so it may still set net_answer
  // or settings_answer. The guards are needed because calling an empty std::function throws.
  std::function<void()> during;  // runs while a dialog is "open"
  std::vector<std::string> shown;
  std::u16string ro1 = u"100.5", ro2 = u"";

  std::optional<Net_config> edit_net_config(const Net_config&) override {
    shown.push_back("net");
    if (during) during();
    return net_answer;
  }
  void edit_params() override {
    shown.push_back("params");
    if (during) during();
  }
  bool edit_settings() override {
    shown.push_back("settings");
    if (during) during();
    return settings_answer;
  }
  // Only recorded: `during` does not run here.
  void show_stats() override { shown.push_back("stats"); }
  std::u16string ro1_text() const override { return ro1; }
  std::u16string ro2_text() const override { return ro2; }
};

// The window with the session it shows, held like a pointer to the window: reset() ends the
// window, then the session.
class Window_holder {
 public:
  void make(const std::filesystem::path& dir, Prompt_service& prompts, Timer_service& timers,
            Hid_controller& controller) {
    // An earlier window and session must end before a new session opens on the directory.
    reset();
    host_ = std::make_unique<Session_host>(dir, timers);
    // What these tests look at is what the journal commits, not that it reached the disk.
    host_->session().journal().set_durable(false);
    frm_ = std::make_unique<TMainFrm>(TMainFrm::Deps{prompts, *host_, controller});
  }
  void reset() {
    // The window was built on *host_, so it has to go first.
    frm_.reset();
    host_.reset();
  }
  TMainFrm* operator->() const { return frm_.get(); }
  TMainFrm& operator*() const { return *frm_; }
  TMainFrm* get() const { return frm_.get(); }
  explicit operator bool() const { return frm_ != nullptr; }
  // Like the dereferencing operators, valid only between make() and reset().
  Session& session() const { return host_->session(); }

 private:
  // Declared before frm_: members are destroyed in reverse order, so the window goes first even
  // without reset().
  std::unique_ptr<Session_host> host_;
  std::unique_ptr<TMainFrm> frm_;
};

class Main_fixture : public ::testing::Test {
 protected:
  static constexpr const char* sim_name = "KSV Simulator #SIM0001";

  // With splits, resets and noise at zero, each request gets one predictable reply after 20 ms,
  // well inside a 333 ms polling period.
  static Sim_config quiet_sim(std::vector<std::uint32_t> addresses = {0x1A, 0x2B, 0x3C}) {
    Sim_config c;
    c.addresses = std::move(addresses);
    c.split_rate = 0;
    c.apply_reset_rate = 0;
    c.noise = 0;
    c.reply_delay_ms = 20;
    return c;
  }

  Main_fixture() : dir(std::filesystem::path(tmp.path().toStdString())) {
    // The link's pause is measured from tick 0: start well past it.
    clock.set_now(1000000);
  }
  ~Main_fixture() override {
    frm.reset();
    sim.reset();
  }

  void write_file(const std::string& name, const std::string& text) {
    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete on return; an existing file is replaced.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string; use exists() to tell the two apart.
  std::string read_file(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  void write_net_config(const std::vector<std::uint32_t>& addresses) {
    Net_config c;
    for (std::uint32_t a : addresses) c.add(a, u"");
    EXPECT_TRUE(c.save(dir / "lnc.txt").saved);
  }
  // The order of ids becomes the order of the graphs in the window, which tests rely on when they
  // index store().at(n).
  void write_graphs(const std::vector<Series_id>& ids) {
    In_memory_chart chart;
    Data_store store(chart, {});
    for (Series_id id : ids) store.add(id);
    EXPECT_TRUE(Ksv::save_graph_file(dir / "lgc.txt", store).saved);
  }
  // Adapters on and reconnection to the simulator, plus `extra` ini text.
  void write_ini_connecting(const std::string& extra = "") {
    // `extra` lands behind the [Adapters] section, so it has to open with a section header of its
    // own unless its keys belong there.
    write_file("ksvmon.ini", std::string("[App]\nAdapter=1\nLog=1\n[PrevSettings]\nLastAdapter=") +
                                 sim_name + "\n[Adapters]\nA1=KSV Simulator\n" + extra);
  }

  // Files have to be written before this call. The fake dialogs and limits prompt go in before the
  // adapters start and events run, so that no real one can open.
  void start(Sim_config config = quiet_sim()) {
    sim = std::make_unique<Sim_controller>(config, clock);
    frm.make(dir, prompts, clock, *sim);
    frm->set_dialogs(&dialogs);
    frm->graphs().set_limits_prompt(&limit_prompts);
    frm->start_adapters();
    frm->show();
    QApplication::processEvents();
    clock.advance(1);  // the controller's first scan
  }
  void close() {
    frm->close();
    QApplication::processEvents();
  }

  // The log view's messages, time stamps cut off.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    // Entries for a hidden view wait in a queue; without the flush the text would lack them.
    frm->log_page().log_view().flush_pending();
    const QString text = frm->log_page().log_view().toPlainText();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      // "[time]\t--->\t1A 01" becomes "--->\t1A 01"; a line without the "]\t" mark is kept whole.
      const int tab = line.indexOf(QStringLiteral("]\t"));
      out.push_back((tab >= 0 ? line.mid(tab + 2) : line).toStdString());
    }
    return out;
  }
  // Messages logged since the mark.
  std::vector<std::string> log_since(std::size_t mark) const {
    const auto all = log();
    // The mark is a line index, so it holds only while the view drops none of its oldest lines.
    // The clamp keeps the iterator in range if the log has become shorter.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(mark, all.size())),
                                    all.end());
  }
  std::size_t log_mark() const { return log().size(); }
  bool logged(const std::string& message) const {
    const auto all = log();
    return std::find(all.begin(), all.end(), message) != all.end();
  }

  // ksvmon.ini as section -> key -> value.
  Ini_map ini() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file("ksvmon.ini"));
    for (std::string line; std::getline(in, line);) {
      // The file is read in binary, so a CRLF line still carries its '\r' after getline.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return ini_sections(lines);
  }

  // Declared first: dir is initialised from its path, and the directory is removed only after all
  // other members are gone.
  QTemporaryDir tmp;
  std::filesystem::path dir;
  Scripted_prompt_service prompts;
  Scripted_limits_prompt limit_prompts;
  Manual_timer_service clock;
  Fake_dialogs dialogs;
  std::unique_ptr<Sim_controller> sim;
  Window_holder frm;
};
