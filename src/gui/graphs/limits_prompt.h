#pragma once
// "Пределы…" of one graph, behind its own small interface so that GUI tests answer it by
// script (tests/support) instead of blocking on the modal dialog.

#include <QString>
#include <optional>

#include "core/data/graph_limits.h"
#include "core/stats/stability.h"

class Prompt_service;
class QWidget;

// What the dialog edits: the levels, hold and hysteresis, and the stability bounds.
struct Graph_watch {
  Limit_config limits;
  Stability_config stability;
  bool operator==(const Graph_watch&) const = default;
};

class Limits_prompt {
 public:
  virtual ~Limits_prompt() = default;
  // Starting from `current`; nothing when cancelled.
  virtual std::optional<Graph_watch> limits(QWidget* parent, const QString& caption,
                                            const Graph_watch& current) = 0;
};

// The real dialog; its refusals go through `prompts`.
class Qt_limits_prompt : public Limits_prompt {
 public:
  explicit Qt_limits_prompt(Prompt_service& prompts) : prompts_(prompts) {}
  std::optional<Graph_watch> limits(QWidget* parent, const QString& caption,
                                    const Graph_watch& current) override;

 private:
  Prompt_service& prompts_;
};
