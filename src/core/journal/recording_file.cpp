/*
 * Saves the graphs of a store as one SQLite recording file and loads such a file back. Saving runs
 * a Journal_writer on a file in a temporary folder, queues the recording, its graphs, points and
 * events, waits for the writer to finish, adds the marker and description tables, and only then
 * copies the result to the target path. Loading checks that the file opens and is of the right
 * kind before a Journal_reader fills the store. Inside, failures and cancelling travel as
 * exceptions; callers get a Save_result or Load_result.
 */
#include "core/journal/recording_file.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "core/fileio/atomic_file.h"
#include "core/fileio/temp_folder.h"
#include "core/journal/journal_error.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recording_load.h"
#include "core/journal/sqlite_db.h"
#include "core/netconfig/net_config.h"
#include "core/text/text.h"

namespace Ksv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t progress_points = 1 << 16;

#ifndef KSV_VERSION
#define KSV_VERSION "0"
#endif

// The recording's start: the first wall-clock time of any point, else now unknown (0).
std::int64_t first_time(const Data_store& store) {
  // Only the first timed point of each graph counts, so the times within a graph are taken to
  // rise. Graphs whose first times are 5000 and 3000 give 3000.
  std::optional<std::int64_t> first;
  for (const Data_ptr& g : store) {
    for (int i = 0; i < g->count(); ++i) {
      if (const auto t = g->utc_ms(i)) {
        if (!first || *t < *first) first = t;
        break;
      }
    }
  }
  return first.value_or(0);
}

void write_points(Journal_writer& w, const Data_series& g, std::int64_t id, std::uint64_t& done,
                  std::uint64_t total, const Progress& progress) {
  for (int i = 0; i < g.count(); ++i) {
    const auto t = g.utc_ms(i);
    w.append(Journal_point{id, g.x(i), g.y(i), t.value_or(0), t.has_value()});
    // The count runs on across graphs: two graphs of 70000 points each report at 65536 and 131072,
    // and nothing is reported at 140000. The throw leaves through the writer's scope up to
    // write_recording_file, which turns it into false.
    if (++done % progress_points == 0 && progress && !progress(done, total)) throw Cancelled{};
  }
}

// Needs the writer to have finished: SQLite leaves write-ahead mode only when no other connection
// has the file open.
void mark(const fs::path& file, const Net_config& config) {
  Sqlite_db db(file, SQLITE_OPEN_READWRITE);
  db.exec("BEGIN");
  db.exec("CREATE TABLE file_kind (kind TEXT NOT NULL)");
  db.exec("INSERT INTO file_kind VALUES ('recording')");
  db.exec("CREATE TABLE descriptions (address INTEGER PRIMARY KEY, description TEXT NOT NULL)");
  // The address is the key, so of two nodes with the same address the later description stays.
  Sqlite_stmt put(db, "INSERT OR REPLACE INTO descriptions VALUES (?, ?)");
  for (const Net_config::Node& n : config.nodes()) {
    put.bind(1, std::int64_t{n.address}).bind(2, u16_to_utf8(n.description));
    put.run();
  }
  db.exec("COMMIT");
  // One file: the write-ahead log folded back in.
  if (db.scalar_text("PRAGMA journal_mode = DELETE") != "delete")
    throw File_error(file.string() + ": the file could not be closed as one file");
}

bool write_recording_file(const fs::path& path, const Data_store& store, const Net_config& config,
                          const std::vector<Recording_event>& events, const Progress& progress) {
  // Declared outside the try block, so the folder outlives the writer, whose destructor may still
  // work on the file when an exception unwinds.
  const Temp_folder temp("ksvmon-ksvrec");
  const fs::path file = temp.path() / "recording.ksvrec";
  std::uint64_t total = 0, done = 0;
  for (const Data_ptr& g : store) total += static_cast<std::uint64_t>(g->count());
  try {
    // One recording kept, no size limit of a journal, and no flush per commit: the finished
    // file is flushed once as it is copied into place.
    Journal_writer::Options options;
    options.commit_ms = 1000;
    // Closing removes closed recordings beyond this number; with 0 the recording just written
    // would go too.
    options.keep_closed = 1;
    options.max_bytes = UINT64_MAX;
    options.durable = false;
    Journal_writer w(file, Journal_lock{}, options);
    const std::int64_t rec = w.new_recording_id();
    w.begin_recording(
        Journal_start{rec, first_time(store), store.utc_offset_min().value_or(0), KSV_VERSION});
    std::vector<Journal_graph_row> rows;
    std::vector<std::int64_t> ids;
    int position = 0;
    for (const Data_ptr& g : store) {
      ids.push_back(w.new_graph_id());
      rows.push_back({ids.back(), position++, g->id().address, g->id().value_number, g->color(),
                      g->visible()});
    }
    w.set_graphs(rec, rows);
    // ids was filled in the same store order, so ids[k] belongs to the k-th graph. The graph rows
    // are queued before any point that names them.
    std::size_t k = 0;
    for (const Data_ptr& g : store) write_points(w, *g, ids[k++], done, total, progress);
    for (const Recording_event& e : events) w.add_event(rec, e.utc_ms, e.text);
    w.set_saved(rec, true);
    w.close_recording(rec);
    // However long the last commit of a long recording takes.
    if (!w.finish(std::chrono::hours(24)))
      throw File_error(path.string() + ": the recording was not written in time");
    const Journal_writer::Health h = w.health();
    if (!h.ok) throw File_error(path.string() + ": " + h.reason);
    mark(file, config);
  } catch (const Cancelled&) {
    return false;
  } catch (const Journal_error& e) {
    throw File_error(path.string() + ": " + e.what());
  } catch (const Sqlite_failure& e) {
    throw File_error(path.string() + ": " + e.what());
  }
  // Reached only when all steps succeeded; until here the target path has not been touched.
  copy_file_atomic(file, path);
  return true;
}

}  // namespace

Save_result save_recording_file(const fs::path& path, const Data_store& store,
                                const Net_config& config,
                                const std::vector<Recording_event>& events,
                                const Progress& progress) {
  // False from the write means cancelled, while a File_error carries the reason of a failure.
  return save_result_of(
      [&] { return write_recording_file(path, store, config, events, progress); });
}

Save_result save_recording_file(const fs::path& path, const Data_store& store,
                                const Net_config& config, const Progress& progress) {
  return save_recording_file(path, store, config, {}, progress);
}

Load_result load_recording_file(const fs::path& path, Data_store& store, Net_config* config,
                                std::vector<Recording_event>* events) {
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      // Taken at once, before another call can change errno.
      const int err = errno;
      if (err == ENOENT) return Load_result::none();
      return Load_result::unreadable(path.string() + ": " + std::generic_category().message(err));
    }
  }
  if (!is_recording_file(path))
    return Load_result::not_understood(path.string() + ": not a ksvmon recording file");
  try {
    const Journal_reader reader(path);
    const std::vector<Journal_recording> recs = reader.recordings();
    if (recs.size() != 1)
      return Load_result::not_understood(path.string() + ": holds " + std::to_string(recs.size()) +
                                         " recordings instead of one");
    load_recording(reader, recs.front(), store);
    // Events replace what the caller's vector held, while descriptions are added to the given
    // configuration.
    if (events != nullptr) *events = reader.events(recs.front().id);
    if (config != nullptr) {
      Sqlite_db db(path, SQLITE_OPEN_READONLY);
      Sqlite_stmt q(db, "SELECT address, description FROM descriptions ORDER BY rowid");
      while (q.step()) config->add(static_cast<std::uint32_t>(q.int64(0)), utf8_to_u16(q.text(1)));
    }
  } catch (const std::exception& e) {
    return Load_result::not_understood(path.string() + ": " + e.what());
  }
  return Load_result::done();
}

std::vector<Recording_event> journal_events(const fs::path& journal, std::int64_t recording) {
  // The reader lives for this call only, and its exceptions reach the caller.
  return Journal_reader(journal).events(recording);
}

}  // namespace Ksv
