// Keeps freed memory in the process between iterations. Without it, glibc hands the
// large scripts' memory back to the system after every run and the next run pays the
// page faults again, which the small scripts (whose memory stays) never do; the two sizes
// would then not compare the pipelines' own work.
#include <malloc.h>

namespace {
struct KeepHeap {
    KeepHeap() {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TOP_PAD, 64 << 20);
    }
} keepHeap;
}  // namespace
