#pragma once
// A file name chosen in a dialog as the path the core's file functions take.

#include <QString>
#include <filesystem>

// The name in the file system's own encoding, as Qt itself would open the file.
std::filesystem::path to_path(const QString& file);
