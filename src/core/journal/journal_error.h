#pragma once
// What reading or opening the journal of recordings throws.

#include <stdexcept>
#include <string>

class Journal_error : public std::runtime_error {
  using runtime_error::runtime_error;
};

// The file is not a journal this program can read: not SQLite, damaged, another program's
// database, or a newer schema. The program moves such a file aside and starts a new one.
class Journal_unreadable : public Journal_error {
 public:
  explicit Journal_unreadable(const std::string& text) : Journal_error(text) {}
};
