/*
 * Gives the simulator tests a connected link and a way to run one request to its end. The
 * constructor wires the simulator's arrival and removal to the link, starts it and opens the
 * device; exchange() then sends a request and moves the clock until its reply or timeout is due.
 * Handlers record into events, which keeps the order, and replies, which keeps the parsed results.
 */
#pragma once
// The simulated adapter behind a real Net_adapter on the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/adapter/net_adapter.h"
#include "core/protocol/ksv.h"
#include "sim/sim_controller.h"
#include "support/manual_timer_service.h"
#include "support/quiet_sim_config.h"

struct Outcome {
  int code = 99;  // 99: send refused or nothing came
  Ksv::Parsed_data reply;
  std::string line;
};

class Sim_link : public ::testing::Test {
 protected:
  static Sim_config quiet_config() { return quiet_sim_config(7); }

  explicit Sim_link(Sim_config config = quiet_config()) {
    clock.set_now(1000000);
    sim = std::make_unique<Sim_controller>(config, clock);
    link = std::make_unique<Net_adapter>(nullptr, Net_adapter::Timing{250, 300}, clock);
    sim->on_arrival = [this](Hid_device* d) {
      events.push_back("arrival");
      plugged = d;
    };
    sim->on_removal = [this](Hid_device* d) {
      events.push_back("removal");
      // A closed adapter isn't held by the link, so there is nothing to detach.
      if (link->device() == d) link->set_device(nullptr);
      sim->check_in(d);
      plugged = nullptr;
    };
    link->set_handlers({[this](int code, const std::string& text) {
                          events.push_back("reply " + std::to_string(code));
                          replies.push_back({code, Ksv::parse_response(text), text});
                        },
                        {}});
    sim->start();
    clock.advance(1);
    connect();
  }

  // Detaches while events and replies still exist; as later members they are destroyed before the
  // link.
  ~Sim_link() override { link->set_device(nullptr); }

  void connect() {
    ASSERT_NE(plugged, nullptr);
    Hid_device* d = sim->check_out(sim->config().product, plugged);
    ASSERT_EQ(d, plugged);
    link->set_device(d);
  }

  // One request through the link; the outcome of the first reply handler call it caused.
  Outcome exchange(const std::string& request) {
    // Time passes before replies is cleared, so a late reply to an earlier request isn't taken for
    // this one.
    clock.advance(301);
    replies.clear();
    const int sent = link->send(request);
    if (sent != 0) return Outcome{sent, {}, {}};
    clock.advance(300);
    return replies.empty() ? Outcome{} : replies.front();
  }

  // Declared first and so destroyed last, after the simulator and link built on it.
  Manual_timer_service clock;
  std::unique_ptr<Sim_controller> sim;
  std::unique_ptr<Net_adapter> link;
  Hid_device* plugged = nullptr;
  std::vector<std::string> events;
  std::vector<Outcome> replies;
};
