#include "main_window_fixture.h"

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/data/graph_file.h"
#include "core/netconfig/net_config.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/session_host.h"
#include "sim/sim_controller.h"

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
  for (std::size_t end; (end = frame_.find('\r')) != std::string::npos;) {
    if (frame_.front() == ':') requests_.push_back(frame_.substr(1, end - 1));
    frame_.erase(0, end + 1);
  }
  return true;
}

Main_window_fixture::Main_window_fixture(const std::vector<std::uint32_t>& addresses, int linked,
                                         int extra) {
  const std::filesystem::path& dir = dir_.path();
  std::ofstream(dir / "ksvmon.ini", std::ios::binary) << "[App]\nLog=1\nGraphCfg=1\n";
  Net_config config;
  for (const std::uint32_t a : addresses) config.add(a, u"bench");
  config.save(dir / "lnc.txt");
  {
    In_memory_chart chart;
    Data_store graphs(chart, {});
    for (int i = 0; i < linked; ++i) {
      graphs.add({addresses[static_cast<std::size_t>(i)], 1});
      graphs.add({addresses[static_cast<std::size_t>(i)], 2});
    }
    for (int k = 0; k < extra; ++k) graphs.add({0x10000u + static_cast<std::uint32_t>(k), 1});
    Ksv::save_graph_file(dir / "lgc.txt", graphs);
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

void Main_window_fixture::stop() {
  if (frm_) frm_->link().set_device(nullptr);
  frm_.reset();
  host_.reset();
}

Main_window_fixture::~Main_window_fixture() {
  stop();
  sim_.reset();
}

Data_store& Main_window_fixture::store() { return frm_->graphs().store(); }
