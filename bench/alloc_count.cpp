/*
 * Keeps a count of live heap bytes and its peak in two atomics that all threads share. The
 * allocating functions call glibc's __libc_ entry points and hand the block to added, while free
 * goes through removed first. The aligned variants all go through memalign, so a block is counted
 * once.
 */
#include "alloc_count.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

// Constant-initialized, so allocations made by static constructors already count correctly.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void added(void* p) {
  if (!p) return;
  const std::size_t now = live_bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                          malloc_usable_size(p);
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once another thread has stored a value at
  // least as high.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void removed(void* p) {
  if (p) live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

namespace Alloc_count {

std::size_t live() { return live_bytes.load(std::memory_order_relaxed); }
std::size_t peak() { return peak_bytes.load(std::memory_order_relaxed); }
void reset_peak() { peak_bytes.store(live(), std::memory_order_relaxed); }

}  // namespace Alloc_count

extern "C" {

void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  added(p);
  return p;
}

void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  added(p);
  return p;
}

void* realloc(void* old, std::size_t size) {
  if (old && size == 0) {  // glibc's realloc frees the block then
    free(old);
    return nullptr;
  }
  // Read before the call, since a successful realloc may free the old block.
  const std::size_t before = old ? malloc_usable_size(old) : 0;
  void* p = __libc_realloc(old, size);
  if (!p) return p;  // the old block stays
  live_bytes.fetch_sub(before, std::memory_order_relaxed);
  added(p);
  return p;
}

void free(void* p) {
  // The size must be read while the block is still allocated.
  removed(p);
  __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  added(p);
  return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

void* valloc(std::size_t size) { return memalign(4096, size); }

// Rounds up to whole pages: 5000 becomes 8192, 4096 stays 4096.
void* pvalloc(std::size_t size) { return memalign(4096, (size + 4095) / 4096 * 4096); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  // The error is the return value, and *out keeps its old value.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
