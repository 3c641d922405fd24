#include "core/journal/journal_reader.h"

#include <system_error>

#include "core/journal/journal_schema.h"
#include "core/journal/sqlite_db.h"

struct Journal_reader::Impl {
  std::filesystem::path file;
  std::unique_ptr<Sqlite_db> db;
};

namespace {

// Failures of SQLite as the reader's errors, naming the file.
template <class F>
auto reading(const std::filesystem::path& file, F&& f) {
  try {
    return f();
  } catch (const Journal_unreadable& e) {
    throw Journal_unreadable(file.string() + ": " + e.what());
  } catch (const Sqlite_failure& e) {
    const std::string text = file.string() + ": " + e.what();
    if (e.code() == SQLITE_CORRUPT || e.code() == SQLITE_NOTADB || e.code() == SQLITE_FORMAT)
      throw Journal_unreadable(text);
    throw Journal_error(text);
  }
}

}  // namespace

Journal_reader::Journal_reader(const std::filesystem::path& file)
    : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw Journal_error(file.string() + ": " +
                        std::make_error_code(std::errc::no_such_file_or_directory).message());
  reading(file, [&] {
    impl_->db = std::make_unique<Sqlite_db>(file, SQLITE_OPEN_READONLY);
    Journal_schema::check(*impl_->db);
    return 0;
  });
}

Journal_reader::~Journal_reader() = default;
Journal_reader::Journal_reader(Journal_reader&&) noexcept = default;
Journal_reader& Journal_reader::operator=(Journal_reader&&) noexcept = default;

std::vector<Journal_recording> Journal_reader::recordings() const {
  return reading(impl_->file, [&] {
    std::vector<Journal_recording> out;
    Sqlite_stmt s(*impl_->db,
                  "SELECT r.id, r.started_utc_ms, r.utc_offset_min, r.program_version, r.state, "
                  "r.saved, (SELECT count(*) FROM points p WHERE p.graph IN "
                  "(SELECT g.id FROM graph g WHERE g.recording = r.id)) "
                  "FROM recording r ORDER BY r.id");
    while (s.step()) {
      out.push_back(Journal_recording{s.int64(0), s.int64(1), static_cast<int>(s.int64(2)),
                                      s.text(3), s.text(4) != "closed", s.int64(5) != 0,
                                      s.int64(6)});
    }
    return out;
  });
}

std::vector<Journal_graph_row> Journal_reader::graphs(std::int64_t recording) const {
  return reading(impl_->file, [&] {
    std::vector<Journal_graph_row> out;
    Sqlite_stmt s(*impl_->db,
                  "SELECT id, position, address, value_number, colour, visible FROM graph "
                  "WHERE recording = ? ORDER BY position, id");
    s.bind(1, recording);
    while (s.step()) {
      out.push_back(Journal_graph_row{
          s.int64(0), static_cast<int>(s.int64(1)), static_cast<std::uint32_t>(s.int64(2)),
          static_cast<int>(s.int64(3)), static_cast<std::uint32_t>(s.int64(4)), s.int64(5) != 0});
    }
    return out;
  });
}

void Journal_reader::points(std::int64_t recording,
                            const std::function<void(const Journal_point_row&)>& f) const {
  points_after(recording, 0, f);
}

void Journal_reader::points_after(std::int64_t recording, std::int64_t after,
                                  const std::function<void(const Journal_point_row&)>& f) const {
  reading(impl_->file, [&] {
    // "+graph": a scan in insertion (rowid) order from `after` on, not a walk of the graph
    // index and a sort.
    Sqlite_stmt s(*impl_->db,
                  "SELECT graph, t, value, utc_ms, t_bits, value_bits, rowid FROM points "
                  "WHERE rowid > ? AND +graph IN (SELECT id FROM graph WHERE recording = ?) "
                  "ORDER BY rowid");
    s.bind(1, after);
    s.bind(2, recording);
    Journal_point_row row{};
    while (s.step()) {
      row.graph = s.int64(0);
      row.t = s.is_null(4) ? s.real(1) : Journal_schema::from_bits(s.int64(4));
      row.value = s.is_null(5) ? s.real(2) : Journal_schema::from_bits(s.int64(5));
      row.utc_ms = s.is_null(3) ? std::nullopt : std::optional<std::int64_t>(s.int64(3));
      row.rowid = s.int64(6);
      f(row);
    }
    return 0;
  });
}

std::optional<std::int64_t> Journal_reader::newest_recording() const {
  return reading(impl_->file, [&]() -> std::optional<std::int64_t> {
    Sqlite_stmt s(*impl_->db, "SELECT max(id) FROM recording");
    if (!s.step() || s.is_null(0)) return std::nullopt;
    return s.int64(0);
  });
}
