#pragma once
// A recording that another running program writes (the recorder service), followed read-only
// into a store: at first its graphs and every point, then, at each poll, the points committed
// since (an index range of the journal, so a poll costs what is new). When the other program
// begins another recording, or its recording gains graphs, the store is filled afresh. Nothing
// is ever written to the journal. Single thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/data/data_series.h"

class Journal_reader;

class Journal_follower {
 public:
  explicit Journal_follower(std::filesystem::path file);
  ~Journal_follower();
  Journal_follower(const Journal_follower&) = delete;
  Journal_follower& operator=(const Journal_follower&) = delete;

  struct Update {
    bool replaced = false;   // the store holds another set of graphs now
    std::size_t points = 0;  // points added
  };
  // Reads what is new into `store` (always the same one). A journal that is not there (yet) or
  // cannot be read now changes nothing; throws nothing.
  Update poll(Data_store& store);
  // The recording followed; none before the first that was found.
  std::optional<std::int64_t> recording() const { return recording_; }

 private:
  Update reload(Data_store& store, std::int64_t recording);
  std::size_t read_points();

  std::filesystem::path file_;
  std::unique_ptr<Journal_reader> reader_;
  std::optional<std::int64_t> recording_;
  std::int64_t last_rowid_ = 0;
  std::size_t graph_rows_ = 0;
  std::unordered_map<std::int64_t, Data_ptr> graphs_;  // by journal graph id
};
