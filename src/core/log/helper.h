#pragma once
// The program's directory.

#include <filesystem>

// Folder of the running executable, taken once and kept for the process; empty while unknown.
std::filesystem::path program_dir();
