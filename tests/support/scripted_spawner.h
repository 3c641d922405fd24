#pragma once
// The alarm command's spawner of the tests: records what would be started and hands back
// children that end at once with `exit_status`; with `refuse` set, nothing starts.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/alarms/alarm_command.h"

class Scripted_spawner : public Process_spawner {
 public:
  struct Started {
    std::string program;
    std::map<std::string, std::string> env;  // only the KSV_* variables
  };

  std::unique_ptr<Child_process> spawn(const std::string& program,
                                       const std::vector<std::string>& env,
                                       std::string& error) override {
    if (!refuse.empty()) {
      error = refuse;
      return nullptr;
    }
    Started s{program, {}};
    for (const std::string& v : env)
      if (v.rfind("KSV_", 0) == 0) s.env[v.substr(0, v.find('='))] = v.substr(v.find('=') + 1);
    started.push_back(s);
    return std::make_unique<Ended>(exit_status);
  }

  std::vector<Started> started;
  int exit_status = 0;
  std::string refuse;  // the reason given instead of starting

 private:
  class Ended : public Child_process {
   public:
    explicit Ended(int status) : status_(status) {}
    std::optional<int> poll() override { return status_; }
    void kill() override {}
    std::string first_error_line() override { return {}; }

   private:
    int status_;
  };
};
