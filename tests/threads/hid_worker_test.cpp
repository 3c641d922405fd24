// The hand-off between a HID device's worker thread and the GUI thread, on the fake hidapi:
// reports arrive in order on the GUI thread, writes are carried out by the worker, every hidapi
// call on a device comes from its worker, and closing stops all of it. scripts/tsan.sh runs
// these under ThreadSanitizer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hid/hidapi_device.h"
#include "support/fake_hidapi.h"
#include "support/temp_dir.h"

namespace {

// Runs the GUI thread's event loop until `done` holds. The deadline only ends a hung test: it
// holds on a slow, loaded machine under sanitizers.
bool pump_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Lets the GUI thread take whatever has been posted to it by now; for checks that nothing more
// arrives.
void drain() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class Hid_worker : public ::testing::Test {
 protected:
  Hid_worker() {
    fake_hid_next(&fake);
    // The device node is locked before hidapi opens it: a plain file stands in for it.
    std::ofstream(node.path() / "hidraw0") << "";
    device = std::make_unique<Hidapi_device>(entry(), Report_lengths{65, 65, false}, &context);
    device->set_data_handler([this](std::uint8_t id, const std::uint8_t* data, std::size_t n) {
      EXPECT_EQ(std::this_thread::get_id(), gui_thread);
      EXPECT_EQ(id, 0);
      ASSERT_EQ(n, 64u);
      firsts.push_back(data[0]);
    });
    device->set_error_handler([this] {
      EXPECT_EQ(std::this_thread::get_id(), gui_thread);
      ++errors;
    });
  }
  ~Hid_worker() override {
    device.reset();
    fake_hid_next(nullptr);
  }

  Hid_entry entry() const {
    return Hid_entry{(node.path() / "hidraw0").string(), u"KALVOS", u"USB", u"1", 0x1234, 0x5678};
  }

  bool open() {
    std::u16string error;
    bool denied = false;
    return device->open(error, denied);
  }

  // Every hidapi call came from one thread, and it was not the GUI thread.
  void expect_worker_only() {
    std::lock_guard lock(fake.mutex);
    EXPECT_FALSE(fake.calls_from_two_threads);
    EXPECT_NE(fake.caller, gui_thread);
  }

  const std::thread::id gui_thread = std::this_thread::get_id();
  Temp_dir node;
  hid_device fake;
  QObject context;
  std::unique_ptr<Hidapi_device> device;
  std::vector<int> firsts;
  int errors = 0;
};

TEST_F(Hid_worker, ReportsReachTheGuiThreadInOrderWhileWritesGoOut) {
  // On a loaded machine the worker may read all 120 before the GUI thread runs again; none may
  // be dropped here (dropping has its own test).
  device->set_input_buffers(120);
  ASSERT_TRUE(open());
  fake.add_reports(60, 0);
  std::vector<std::uint8_t> report(65, 0);
  for (int i = 0; i < 40; ++i) {
    report[5] = static_cast<std::uint8_t>(i);
    EXPECT_TRUE(device->write_report(report.data(), report.size()));
    if (i == 20) fake.add_reports(60, 60);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(pump_until([&] { return firsts.size() == 120; })) << firsts.size();
  for (int i = 0; i < 120; ++i) EXPECT_EQ(firsts[static_cast<std::size_t>(i)], i);
  device->close();
  {
    std::lock_guard lock(fake.mutex);
    EXPECT_TRUE(fake.closed);
    ASSERT_EQ(fake.written.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(fake.written[static_cast<std::size_t>(i)][5], i);
  }
  expect_worker_only();
  EXPECT_EQ(errors, 0);
}

TEST_F(Hid_worker, ReadErrorArrivesOnceAndWritesStillWork) {
  ASSERT_TRUE(open());
  fake.add_reports(3, 0);
  {
    std::lock_guard lock(fake.mutex);
    fake.fail_when_empty = true;
  }
  fake.changed.notify_all();
  ASSERT_TRUE(pump_until([&] { return errors == 1; }));
  std::vector<std::uint8_t> report(65, 0);
  EXPECT_TRUE(device->write_report(report.data(), report.size()));
  device->removed();  // the removal after a failed read adds no second error
  drain();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(firsts.size(), 3u);
  EXPECT_EQ(device->failure_reason(), u"fake");  // hidapi's hid_error, asked on the worker
  device->close();
  expect_worker_only();
}

TEST_F(Hid_worker, AFailedWriteCarriesHidapisReason) {
  ASSERT_TRUE(open());
  {
    std::lock_guard lock(fake.mutex);
    fake.fail_writes = true;
    fake.error = L"Broken pipe";
  }
  std::vector<std::uint8_t> report(65, 0);
  EXPECT_FALSE(device->write_report(report.data(), report.size()));
  EXPECT_EQ(device->failure_reason(), u"Broken pipe");
  device->close();
  expect_worker_only();
}

TEST_F(Hid_worker, ReportsBeyondTheInputBuffersAreDropped) {
  device->set_input_buffers(4);
  ASSERT_TRUE(open());
  fake.add_reports(50, 0);
  // The GUI thread is busy while the worker reads them all.
  ASSERT_TRUE(fake.wait_read(50));
  // The worker has kept or dropped the 50th before the GUI thread drains.
  ASSERT_TRUE(fake.wait_next_read_call());
  ASSERT_TRUE(pump_until([&] { return firsts.size() == 4; }));
  drain();
  EXPECT_EQ(firsts, (std::vector<int>{0, 1, 2, 3}));
  device->close();
}

TEST_F(Hid_worker, CloseDropsReportsOnTheirWayAndStopsTheWorker) {
  ASSERT_TRUE(open());
  fake.add_reports(30, 0);
  ASSERT_TRUE(fake.wait_read(30));
  device->close();
  drain();
  EXPECT_TRUE(firsts.empty());
  std::vector<std::uint8_t> report(65, 0);
  EXPECT_FALSE(device->write_report(report.data(), report.size()));
  {
    std::lock_guard lock(fake.mutex);
    EXPECT_TRUE(fake.closed);
  }
  expect_worker_only();
  // Open again: a new worker, the reports flow again.
  ASSERT_TRUE(open());
  fake.add_reports(2, 7);
  ASSERT_TRUE(pump_until([&] { return firsts.size() == 2; }));
  EXPECT_EQ(firsts, (std::vector<int>{7, 8}));
}

TEST_F(Hid_worker, OpenFailureStartsNoWorker) {
  fake_hid_next(nullptr);
  std::u16string error;
  bool denied = true;
  EXPECT_FALSE(device->open(error, denied));
  EXPECT_FALSE(device->is_open());
  EXPECT_FALSE(error.empty());
  int lock_error = 0;
  EXPECT_TRUE(Journal_lock::take_existing(entry().path, lock_error).held());
}

// Two programs (a window and the recorder, in any folders) never talk to one adapter at once:
// the second finds its node locked and hidapi is not even asked; the node is free at close.
TEST_F(Hid_worker, ADeviceNodeOpenElsewhereIsNotOpenedAgain) {
  ASSERT_TRUE(open());
  fake_hid_next(nullptr);  // a second hid_open_path would fail the test differently
  Hidapi_device other(entry(), Report_lengths{65, 65, false}, &context);
  std::u16string error;
  bool denied = true;
  EXPECT_FALSE(other.open(error, denied));
  EXPECT_FALSE(denied);
  EXPECT_NE(error.find(u"in use"), std::u16string::npos);
  device->close();
  fake_hid_next(&fake);
  EXPECT_TRUE(other.open(error, denied));
  other.close();
}

TEST_F(Hid_worker, AMissingDeviceNodeIsAnOpenFailure) {
  std::filesystem::remove(node.path() / "hidraw0");
  std::u16string error;
  bool denied = true;
  EXPECT_FALSE(device->open(error, denied));
  EXPECT_FALSE(denied);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(device->is_open());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
