// How the C library's allocator gives memory back to the system, set once for every
// program as the base library is loaded.
//
// By default it returns the top of the heap as soon as 128 KiB lie free there, and maps
// each block of 128 KiB or more on its own, raising both limits only as it sees large
// blocks freed. A program that frees a large block and then allocates and frees small ones
// (a database statement after a record set is closed, a picture after a frame) then moves
// the heap's end down and up again on every small allocation: each move is a system call
// that changes the page tables, which on a virtual machine costs about as much as a
// database update. Fixed limits keep that memory in the process.
#include <malloc.h>

namespace {

constexpr int kMapAbove = 8 << 20;    // blocks larger than a video picture still come from the heap
constexpr int kTrimAbove = 32 << 20;  // free memory at the heap's top kept for later allocations

__attribute__((constructor)) void set_heap_limits() {
  mallopt(M_MMAP_THRESHOLD, kMapAbove);
  mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

}  // namespace
