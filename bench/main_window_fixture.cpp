/*
 * Writes the settings, network and graph files into a temporary folder, then runs a main window on
 * them under a manual clock. The constructor only prepares files, clock and simulator; start()
 * must come before connect_simulator() or store(), which use the window. Requests from the link
 * are gathered by the bench device until the simulated adapter replaces it.
 */
#include "main_window_fixture.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "core/data/graph_file.h"
#include "core/netconfig/net_config.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/adapters_menu.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/session_host.h"
#include "sim/sim_controller.h"

// `line` may hold at most 58 characters: with ':' and CR it then fills the 60 bytes from offset 4
// to the report's end.
std::vector<std::uint8_t> input_report(const std::string& line) {
  const std::string framed = ":" + line + "\r";
  std::vector<std::uint8_t> report(64, 0);
  report[0] = static_cast<std::uint8_t>(framed.size());
  std::memcpy(report.data() + 4, framed.data(), framed.size());
  return report;
}

bool Bench_device::write_report(const std::uint8_t* data, std::size_t length) {
  // As the adapter frames them: the payload's length in bytes 1 and 2, the payload from byte 5.
  if (data == nullptr || length < 6) return false;
  const std::size_t n = std::min<std::size_t>(data[1] + 256u * data[2], length - 5);
  frame_.append(reinterpret_cast<const char*>(data) + 5, n);
  // A request may span several reports: what follows the last CR waits in frame_ for the next
  // call. ":1A 1\r" yields "1A 1"; a piece not starting with ':' is dropped.
  for (std::size_t end; (end = frame_.find('\r')) != std::string::npos;) {
    if (frame_.front() == ':') requests_.push_back(frame_.substr(1, end - 1));
    frame_.erase(0, end + 1);
  }
  return true;
}

Main_window_fixture::Main_window_fixture(const std::vector<std::uint32_t>& addresses, int linked,
                                         int extra, int limited) {
  // The inner block closes the stream, so the settings are on disk before start() needs them.
  const std::filesystem::path& dir = dir_.path();
  {
    std::ofstream ini(dir / "ksvmon.ini", std::ios::binary);
    ini << "[App]\nLog=1\nGraphCfg=1\n[Adapters]\nA1=KSV Simulator\n";
    if (limited > 0) ini << "[Limits]\n";
    char key[32];
    for (int k = 0; k < limited; ++k) {
      // For k = 0 this gives "(010000 1)=1;2", the id of the first extra graph added below.
      std::snprintf(key, sizeof key, "(%06x 1)=1;2\n", 0x10000u + static_cast<unsigned>(k));
      ini << key;
    }
  }
  Net_config config;
  for (const std::uint32_t a : addresses) config.add(a, u"bench");
  if (const Ksv::Save_result r = config.save(dir / "lnc.txt"); !r.saved)
    throw std::runtime_error(r.reason);
  {
    In_memory_chart chart;
    Data_store graphs(chart, {});
    // `linked` must not exceed the number of addresses, which are indexed unchecked.
    for (int i = 0; i < linked; ++i) {
      graphs.add({addresses[static_cast<std::size_t>(i)], 1});
      graphs.add({addresses[static_cast<std::size_t>(i)], 2});
    }
    for (int k = 0; k < extra; ++k) graphs.add({0x10000u + static_cast<std::uint32_t>(k), 1});
    if (const Ksv::Save_result r = Ksv::save_graph_file(dir / "lgc.txt", graphs); !r.saved)
      throw std::runtime_error(r.reason);
  }
  clock_.set_now(1000000);
  Sim_config sim;
  sim.addresses = addresses;
  sim_ = std::make_unique<Sim_controller>(sim, clock_);
}

void Main_window_fixture::start() {
  const std::filesystem::path& dir = dir_.path();
  host_ = std::make_unique<Session_host>(dir, clock_);
  frm_ = std::make_unique<TMainFrm>(TMainFrm::Deps{prompts_, *host_, *sim_});
  frm_->resize(1280, 860);
  frm_->show();
  QApplication::processEvents();
  frm_->link().set_device(&device_);
}

bool Main_window_fixture::connect_simulator() {
  frm_->link().set_device(nullptr);
  frm_->start_adapters();
  clock_.advance(1);  // the controller's first scan
  QApplication::processEvents();
  Adapters_menu& menu = frm_->adapters();
  menu.select_adapter(menu.entry_of(sim_->device()));
  // The null test matters: with no simulated device and nothing attached, the two pointers would
  // compare equal.
  return sim_->device() != nullptr && frm_->link().device() == sim_->device();
}

void Main_window_fixture::stop() {
  if (frm_) frm_->link().set_device(nullptr);
  // The window goes before the host it was given by reference.
  frm_.reset();
  host_.reset();
}

Main_window_fixture::~Main_window_fixture() {
  stop();
  sim_.reset();
}

Data_store& Main_window_fixture::store() { return frm_->graphs().store(); }
