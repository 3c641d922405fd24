#pragma once
// The graph data file a recording began with: what identifies it (its path, size, modification
// time and a digest of its bytes), and whether a file at that path is still that file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/journal/journal_reader.h"

// A 64-bit digest of the file's bytes ("k1:" and 16 hex digits); none when it cannot be read.
std::optional<std::string> file_digest(const std::filesystem::path& file);

// The file as it is now, holding `points` points; none when it cannot be read.
std::optional<Journal_source> describe_source(const std::filesystem::path& file,
                                              std::int64_t points);

enum class Source_state { same, changed, gone };
// The file at the source's path against the source: its size and digest decide (a file copied
// back with another modification time is the same file).
Source_state source_state(const Journal_source& source);
