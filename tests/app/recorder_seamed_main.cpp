// ksvmon-recorder with a test seam: with $KSV_TEST_HANG_AFTER=N, the event loop that polls hangs
// for good inside the N-th stored measurement, as a worker stuck in a call would.

#include <unistd.h>

#include <cstdlib>

#include "app/recorder.h"
#include "core/session/session.h"

namespace {

class Hang_after : public Session_observer {
 public:
  explicit Hang_after(long n) : left_(n) {}
  void values_stored(const Measurement&) override {
    if (--left_ != 0) return;
    for (;;) ::pause();
  }

 private:
  long left_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* text = std::getenv("KSV_TEST_HANG_AFTER");
  Hang_after hang(text != nullptr ? std::atol(text) : 0);
  Recorder_seams seams;
  if (text != nullptr) seams.attach = [&hang](Session& s) { s.add_observer(hang); };
  return run_recorder(argc, argv, seams);
}
