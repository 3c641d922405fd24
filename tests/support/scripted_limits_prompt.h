#pragma once
// The limits prompt of the tests: records what it was offered and answers from a queue (empty:
// cancelled).

#include <deque>
#include <optional>
#include <vector>

#include "gui/graphs/limits_prompt.h"

class Scripted_limits_prompt : public Limits_prompt {
 public:
  std::optional<Graph_watch> limits(QWidget*, const QString& caption,
                                    const Graph_watch& current) override {
    captions.push_back(caption);
    offered.push_back(current);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }

  std::deque<std::optional<Graph_watch>> answers;
  std::vector<QString> captions;
  std::vector<Graph_watch> offered;  // `current` of every prompt
};
