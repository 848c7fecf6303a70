#include "memorypolicy.h"

#include <malloc.h>

namespace {

// Smaller than a frame's pixels at the smallest output size in common use.
constexpr int LARGE_BLOCK_BYTES = 1 << 20;

} // namespace

void returnLargeBlocksAtOnce()
{
    // A fixed threshold also ends the allocator's habit of raising it after large frees.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
}
