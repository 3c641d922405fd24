#pragma once
// A folder of our own in the system's temporary folder, removed with what it holds: where a
// file that a library writes by name is made before it is copied into place.

#include <filesystem>
#include <string>

namespace Ksv {

class Temp_folder {
 public:
  // "<tmp>/<prefix>-XXXXXX"; throws File_error when it cannot be made.
  explicit Temp_folder(const std::string& prefix);
  ~Temp_folder();
  Temp_folder(const Temp_folder&) = delete;
  Temp_folder& operator=(const Temp_folder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace Ksv
