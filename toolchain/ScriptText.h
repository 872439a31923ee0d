// Script text read whole, its lines as views into it: the reductions and the include
// expansion shorten views and never copy a line.
#pragma once

#include "LineArray.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TLineViews = std::vector<std::string_view>;

// The lines of a text by the text-file rules (a line ends at LF or CR LF, a CR that no
// LF follows is dropped, character 26 ends the text): views into `text`, whose CRs are
// taken out in place.
TLineViews SplitTextViews(std::string& text);

// Texts whose lines are in use as views, kept until the stage that makes strings of them.
class TTextStore {
public:
    // Keeps the text; its address stays.
    std::string& Keep(std::string text);
    std::string& Keep(std::unique_ptr<std::string> text);
    // Keeps lines; their strings stay where they are.
    const TLineArray& Keep(TLineArray lines);
    void Clear();

private:
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<TLineArray>> lines_;
};

// A file read whole into the store, as views.
TLineViews ReadLineViews(TTextStore& store, const std::string& path);
// Views of lines that the caller keeps.
TLineViews ViewsOf(const TLineArray& lines);
// Strings of the views.
TLineArray LinesOf(const TLineViews& views);
