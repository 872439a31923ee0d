/*
 * Splits a text into line views and owns the strings behind them. A text has to be in the store
 * before it is split, because the views point into the kept string and are valid only until the
 * store is cleared.
 */
#include "ScriptText.h"

#include "SysUtils.h"

#include <algorithm>
#include <cstring>

TLineViews SplitTextViews(std::string& text) {
    const char* z = static_cast<const char*>(std::memchr(text.data(), '\x1a', text.size()));
    const size_t end = z ? static_cast<size_t>(z - text.data()) : text.size();
    char* data = text.data();
    size_t breaks = 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data + end - p))); ++p) ++breaks;
    TLineViews lines;
    lines.reserve(breaks + 1);
    size_t start = 0;
    // A break at the very end adds no empty line: "a\n" gives one line, "a\n\nb" three.
    while (start < end) {
        const char* lf = static_cast<const char*>(std::memchr(data + start, '\n', end - start));
        const size_t stop = lf ? static_cast<size_t>(lf - data) : end;
        size_t length = stop - start;
        // a CR that no LF follows is dropped; the one before the LF belongs to the break
        if (length && data[start + length - 1] == '\r') --length;
        if (length && std::memchr(data + start, '\r', length)) {
            // Closes the gaps within this line's own bytes, so earlier views stay intact. Stray
            // bytes may remain behind the shortened view, so the same text must not be split
            // twice.
            char* first = data + start;
            length = static_cast<size_t>(std::remove(first, first + length, '\r') - first);
        }
        lines.emplace_back(data + start, length);
        start = stop + 1;
    }
    return lines;
}

// Growth of the vector moves pointers, not strings, so even short texts stored inside the string
// object keep their address.
std::string& TTextStore::Keep(std::string text) {
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    return *texts_.back();
}

std::string& TTextStore::Keep(std::unique_ptr<std::string> text) {
    texts_.push_back(std::move(text));
    return *texts_.back();
}

const TLineArray& TTextStore::Keep(TLineArray lines) {
    lines_.push_back(std::make_unique<TLineArray>(std::move(lines)));
    return *lines_.back();
}

// Ends every view into the kept texts and lines.
void TTextStore::Clear() {
    texts_.clear();
    lines_.clear();
}

TLineViews ReadLineViews(TTextStore& store, const std::string& path) {
    return SplitTextViews(store.Keep(ReadFileBytes(ResolvePath(path))));
}

TLineViews ViewsOf(const TLineArray& lines) { return TLineViews(lines.begin(), lines.end()); }

TLineArray LinesOf(const TLineViews& views) { return TLineArray(views.begin(), views.end()); }
