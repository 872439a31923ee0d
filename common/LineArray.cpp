#include "LineArray.h"

#include <algorithm>

TLineArray DropBlankLines(const TLineArray& lines) {
    size_t count = 0;
    for (const auto& l : lines)
        if (!IsBlankLine(l)) ++count;
    TLineArray out;
    out.reserve(count);
    for (const auto& l : lines)
        if (!IsBlankLine(l)) out.push_back(l);
    return out;
}

std::string& TTextStore::Keep(std::string text) { return Keep(std::make_unique<std::string>(std::move(text))); }

std::string& TTextStore::Keep(std::unique_ptr<std::string> text) {
    texts_.push_back(std::move(text));
    return *texts_.back();
}

const TLineArray& TTextStore::Keep(TLineArray lines) {
    lines_.push_back(std::make_unique<TLineArray>(std::move(lines)));
    return *lines_.back();
}

std::string_view TTextStore::Add(std::string_view a, std::string_view b, std::string_view c) {
    constexpr size_t Block = 64 * 1024;
    const size_t n = a.size() + b.size() + c.size();
    std::string* to = block_;
    if (!to || to->capacity() - to->size() < n) {
        auto fresh = std::make_unique<std::string>();
        fresh->reserve(std::max(Block, n));
        to = &Keep(std::move(fresh));
        // a text larger than a block gets one of its own; the block in use stays
        if (!block_ || n < Block) block_ = to;
    }
    const size_t at = to->size();
    to->append(a).append(b).append(c);
    return std::string_view(to->data() + at, n);
}

void TTextStore::Clear() {
    texts_.clear();
    lines_.clear();
    block_ = nullptr;
}

TNativeCode NativeCodeOf(const TLineArray& lines) {
    TNativeCode code;
    size_t size = 0;
    for (const std::string& l : lines) size += l.size();
    std::string& text = code.texts.Keep(std::string());
    text.reserve(size);
    for (const std::string& l : lines) text += l;
    code.lines.reserve(lines.size());
    size_t at = 0;
    for (const std::string& l : lines) {
        code.lines.emplace_back(text.data() + at, l.size());
        at += l.size();
    }
    return code;
}

TLineArray LinesOf(const TLineViews& views) { return TLineArray(views.begin(), views.end()); }

TLineViews ViewsOf(const TLineArray& lines) { return TLineViews(lines.begin(), lines.end()); }
