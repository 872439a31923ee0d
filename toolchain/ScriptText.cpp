#include "ScriptText.h"

#include "SysUtils.h"
#include "TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
inline unsigned Matches(__m128i block, __m128i c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, c)));
}
inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The LFs among the first n bytes.
size_t CountBreaks(const char* p, size_t n) {
    size_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // per byte lane a count of at most 255 matches, then summed
        __m128i lanes = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Load(p + i), lf));
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}

// Bit k set where byte i + k (below end) is an LF or a CR.
inline unsigned BreakMask(const char* data, size_t i, size_t end) {
#if defined(__SSE2__)
    if (i + 16 <= end) {
        const __m128i block = Load(data + i);
        return Matches(block, _mm_set1_epi8('\n')) | Matches(block, _mm_set1_epi8('\r'));
    }
#endif
    unsigned mask = 0;
    const size_t stop = std::min(end, i + 16);
    for (size_t k = i; k < stop; ++k)
        if (data[k] == '\n' || data[k] == '\r') mask |= 1u << (k - i);
    return mask;
}

}  // namespace

TLineViews SplitTextViews(std::string& text) {
    const char* z = static_cast<const char*>(std::memchr(text.data(), '\x1a', text.size()));
    const size_t end = z ? static_cast<size_t>(z - text.data()) : text.size();
    char* data = text.data();
    TLineViews lines;
    ReserveOnLargePages(lines, CountBreaks(data, end) + 1);
    size_t start = 0;
    size_t crs = 0;  // CRs in the line so far
    auto endLine = [&](size_t stop) {
        size_t length = stop - start;
        // a CR that no LF follows is dropped; the one before the LF belongs to the break
        if (length && data[start + length - 1] == '\r') {
            --length;
            --crs;
        }
        if (crs) {
            char* first = data + start;
            length = static_cast<size_t>(std::remove(first, first + length, '\r') - first);
        }
        lines.emplace_back(data + start, length);
        start = stop + 1;
        crs = 0;
    };
    // the LFs and CRs found 16 bytes at a time, in order
    for (size_t i = 0; i < end; i += 16)
        for (unsigned mask = BreakMask(data, i, end); mask; mask &= mask - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (data[at] == '\n')
                endLine(at);
            else
                ++crs;
        }
    if (start < end) endLine(end);
    return lines;
}

TLineViews ReadLineViews(TTextStore& store, const std::string& path) {
    return SplitTextViews(store.Keep(ReadFileBytes(ResolvePath(path))));
}


std::optional<std::string> ReadFileWithin(const std::string& path, const TAdmitSize& admit) {
    const int fd = OpenFileForReading(ResolvePath(path));
    struct stat st;
    bool admitted = false;
    try {
        if (::fstat(fd, &st) != 0) RaiseInOutError(errno);
        admitted = admit(static_cast<uint64_t>(st.st_size));
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!admitted) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadAllAndClose(fd, static_cast<uint64_t>(st.st_size));
}

TLineViews ReadLineViewsWithin(TTextStore& store, const std::string& path, const TAdmitSize& admit) {
    std::optional<std::string> text = ReadFileWithin(path, admit);
    if (!text) return TLineViews();
    return SplitTextViews(store.Keep(std::move(*text)));
}

namespace {
bool Holding = false;
// the allocator's thresholds at process start
constexpr int UsualThreshold = 128 * 1024;
constexpr int HeldThreshold = 1 << 30;
}  // namespace

void HoldFreedMemory(size_t scriptBytes) {
    // below this the faults saved weigh less than the holes left in the heap
    if (Holding || scriptBytes < (size_t(4) << 20)) return;
    Holding = true;
    ::mallopt(M_MMAP_THRESHOLD, HeldThreshold);
    ::mallopt(M_TRIM_THRESHOLD, HeldThreshold);
}

void ReleaseFreedMemory() {
    if (!Holding) return;
    Holding = false;
    ::mallopt(M_MMAP_THRESHOLD, UsualThreshold);
    ::mallopt(M_TRIM_THRESHOLD, UsualThreshold);
    ::malloc_trim(0);
}
