/*
 * Fingerprints a graph data file and later tells whether the file at its path still has the same
 * content. file_digest streams the bytes through Digest; describe_source joins the result with the
 * file's size and time, and source_state compares against such a record. The digests are stored in
 * journals, so a change to the mixing makes unchanged files look changed.
 */
#include "core/journal/journal_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;

// r must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Four lanes of 8-byte words (a few GB/s), folded with the length at the end.
class Digest {
 public:
  // The result does not depend on how the input is split into calls. Of 40 bytes, 32 are mixed
  // straight from the input and 8 wait in block_; the next call first fills up the missing 24.
  void add(const unsigned char* p, std::size_t n) {
    total_ += n;
    while (n > 0) {
      if (fill_ == 0 && n >= sizeof block_) {
        // Whole blocks straight from the input: the copy through block_ took more than half the
        // time.
        mix_block(p);
        p += sizeof block_;
        n -= sizeof block_;
        continue;
      }
      const std::size_t take = std::min(n, sizeof block_ - fill_);
      std::memcpy(block_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      if (fill_ == sizeof block_) {
        mix_block(block_);
        fill_ = 0;
      }
    }
  }
  // Call once, after the last add: a waiting part block is padded with zeros and mixed into the
  // lanes. The length tells that padding from real zero bytes at the end of a file.
  std::uint64_t result() {
    std::memset(block_ + fill_, 0, sizeof block_ - fill_);
    if (fill_ > 0) mix_block(block_);
    std::uint64_t h = rotl(lane_[0], 1) + rotl(lane_[1], 7) + rotl(lane_[2], 12) +
                      rotl(lane_[3], 18) + total_ * prime2;
    h ^= h >> 33;
    h *= prime1;
    h ^= h >> 29;
    h *= prime2;
    return h ^ (h >> 32);
  }

 private:
  void mix_block(const unsigned char* b) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t w = 0;
      for (int k = 7; k >= 0; --k) w = (w << 8) | b[i * 8 + k];
      lane_[i] = rotl(lane_[i] + w * prime2, 31) * prime1;
    }
  }
  std::uint64_t lane_[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
  unsigned char block_[32];
  std::size_t fill_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

std::optional<std::string> file_digest(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Digest d;
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    // A read may return fewer bytes than asked for; only 0 means the end. An empty file thus has a
    // digest too, not none.
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    d.add(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  char text[24];
  std::snprintf(text, sizeof text, "k1:%016llx", static_cast<unsigned long long>(d.result()));
  return std::string(text);
}

std::optional<Journal_source> describe_source(const std::filesystem::path& file,
                                              std::int64_t points) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::optional<std::string> digest = file_digest(file);
  if (!digest) return std::nullopt;
  std::error_code ec;
  // Made absolute so that a later run from another working directory finds the file; if that
  // fails, the path is kept as given.
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  return Journal_source{
      (ec ? file : full).string(), static_cast<std::int64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, *digest,
      points};
}

Source_state source_state(const Journal_source& source) {
  struct stat st {};
  if (::stat(source.path.c_str(), &st) != 0) return Source_state::gone;
  // A differing size settles it without reading the whole file.
  if (static_cast<std::int64_t>(st.st_size) != source.size) return Source_state::changed;
  const std::optional<std::string> digest = file_digest(source.path);
  if (!digest) return Source_state::gone;
  return *digest == source.hash ? Source_state::same : Source_state::changed;
}
