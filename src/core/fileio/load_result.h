#pragma once
// What a load of a whole file found, told the way a save tells it: a result with the reason,
// not an exception.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Ksv {

// A load read the file, or found none, or could not read it, or read a text it does not
// understand. In the last two the loaded object keeps what it held, and the file is the user's:
// it must not be written over from nothing.
struct [[nodiscard]] Load_result {
  enum class State { read, missing, unreadable, not_understood };
  State state = State::missing;
  // Why the file could not be read or understood, "<path>: <reason>"; empty otherwise.
  std::string reason;

  bool read() const { return state == State::read; }
  bool missing() const { return state == State::missing; }
  bool failed() const { return state == State::unreadable || state == State::not_understood; }

  static Load_result done() { return {State::read, {}}; }
  static Load_result none() { return {State::missing, {}}; }
  static Load_result unreadable(std::string why) { return {State::unreadable, std::move(why)}; }
  static Load_result not_understood(std::string why) {
    return {State::not_understood, std::move(why)};
  }
};

// The whole file into `bytes` (untouched unless read): missing when it does not exist,
// unreadable when it exists but cannot be read or is larger than `max_size` bytes.
Load_result load_whole_file(const std::filesystem::path& path, std::string& bytes,
                            std::uintmax_t max_size = UINTMAX_MAX);

}  // namespace Ksv
