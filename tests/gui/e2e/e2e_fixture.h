#pragma once
// The whole program (src/app/program.h) on a demo folder made by scripts/make_demo_folder.sh,
// on the manual clock and scripted prompts, with the files it leaves read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../ini_sections.h"
#include "app/program.h"
#include "core/adapter/timer.h"
#include "gui/common/prompt_service.h"
#include "gui/mainwindow/mainform.h"
#include "support/manual_timer_service.h"
#include "support/scripted_prompt_service.h"

class E2e_fixture : public ::testing::Test {
 protected:
  E2e_fixture() : dir(std::filesystem::path(tmp.path().toStdString()) / "demo") {
    // The link's pause is measured from tick 0: start well past it.
    clock.set_now(1000000);
  }
  ~E2e_fixture() override { program.reset(); }

  // The demo folder exactly as the demo script makes it (with a stand-in executable).
  void make_demo_folder() {
    const std::filesystem::path exe = std::filesystem::path(tmp.path().toStdString()) / "exe";
    std::ofstream(exe) << "stand-in\n";
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(KSV_SOURCE_DIR "/scripts/make_demo_folder.sh"),
                  QString::fromStdString(exe.string()), QString::fromStdString(dir.string())});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // What these tests look at is what the journal commits, not that it reached the disk: its
    // sync off, in a section of its own before the others, so append_ini still adds to the last.
    const std::string ini = read_file("ksvmon.ini");
    std::ofstream(dir / "ksvmon.ini", std::ios::binary) << "[Journal]\r\nSync=0\r\n" << ini;
  }
  // Appends lines (CR LF) to the last section of ksvmon.ini.
  void append_ini(const std::vector<std::string>& lines) {
    std::ofstream out(dir / "ksvmon.ini", std::ios::binary | std::ios::app);
    for (const std::string& l : lines) out << l << "\r\n";
  }

  // Built and started like the entry does, without the real adapters.
  void start() {
    program = std::make_unique<Program>(dir, prompts, clock, Program::Options{false, {}});
    program->start();
    QApplication::processEvents();
    clock.advance(1);  // the controller's first scan: the simulated adapter arrives
    QApplication::processEvents();
  }
  void close_and_end() {
    program->window().close();
    QApplication::processEvents();
    program.reset();
  }

  // Moves the clock in steps of `step` ms, letting queued work (replots) run between them.
  void run_for(std::uint64_t ms, std::uint64_t step = 10) {
    for (std::uint64_t t = 0; t < ms; t += step) {
      clock.advance(step);
      QApplication::processEvents();
    }
  }

  // Runs `inside` on the modal dialog that `open` shows, from that dialog's event loop; `inside`
  // must close it. Returns whether a modal dialog was there.
  static bool with_modal(const std::function<void()>& open,
                         const std::function<void(QWidget&)>& inside) {
    bool seen = false;
    QTimer probe;
    probe.setSingleShot(true);
    probe.callOnTimeout([&] {
      QWidget* w = QApplication::activeModalWidget();
      if (w == nullptr) return;
      seen = true;
      inside(*w);
    });
    probe.start(0);
    open();
    return seen;
  }

  std::string read_path(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string read_file(const std::string& name) const { return read_path(dir / name); }

  // Lines of a CR LF file; fails the test on a line end other than CR LF or a missing last one.
  static std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) {
        ADD_FAILURE() << "last line without CR LF: " << text.substr(pos);
        break;
      }
      const std::string line = text.substr(pos, end - pos);
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in " << line;
      out.push_back(line);
      pos = end + 2;
    }
    return out;
  }

  Ini_map ini() const { return ini_sections(crlf_lines(read_file("ksvmon.ini"))); }

  QTemporaryDir tmp;
  std::filesystem::path dir;
  Scripted_prompt_service prompts;
  Manual_timer_service clock;
  std::unique_ptr<Program> program;
};
