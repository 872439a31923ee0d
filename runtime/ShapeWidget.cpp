// The shape kind: a figure outlined with a pen and filled with a brush.
#include "Compilator.h"
#include "Shapes.h"
#include "WidgetFrame.h"

#include <optional>
#include <utility>

namespace {

TWeak<TShape> LastShape;

// Finds a word by exact, case-sensitive comparison. The empty result lets the setters below keep
// the present setting when a word is unknown, instead of falling back to a default.
template <class T, size_t N>
std::optional<T> Lookup(const std::pair<const char*, T> (&table)[N], const std::string& value) {
    for (const auto& [word, item] : table)
        if (value == word) return item;
    return std::nullopt;
}

// Two words may share one figure, as "rect" and "rectangle" do; the first match wins, so each word
// needs to appear only once.
const std::pair<const char*, TShapeType> Figures[] = {
    {"rect", stRectangle},         {"rectangle", stRectangle}, {"square", stSquare}, {"roundrect", stRoundRect},
    {"roundsquare", stRoundSquare}, {"ellipse", stEllipse},     {"circle", stCircle},
};

// "masknotpen" selects pmMaskPenNot; no word selects pmMergeNotPen or pmMaskNotPen.
const std::pair<const char*, TPenMode> PenModes[] = {
    {"black", pmBlack},   {"white", pmWhite},         {"nop", pmNop},           {"not", pmNot},
    {"copy", pmCopy},     {"notcopy", pmNotCopy},     {"mergepennot", pmMergePenNot}, {"masknotpen", pmMaskPenNot},
    {"merge", pmMerge},   {"notmerge", pmNotMerge},   {"mask", pmMask},         {"notmask", pmNotMask},
    {"xor", pmXor},       {"notxor", pmNotXor},
};

const std::pair<const char*, TPenStyle> PenStyles[] = {
    {"solid", psSolid}, {"dash", psDash},   {"dot", psDot},           {"dashdot", psDashDot}, {"dashdotdot", psDashDotDot},
    {"clear", psClear}, {"insideframe", psInsideFrame}, {"user", psUserStyle}, {"alternate", psAlternate},
};

const std::pair<const char*, TBrushStyle> BrushStyles[] = {
    {"solid", bsSolid},         {"clear", bsClear},         {"horizontal", bsHorizontal}, {"vertical", bsVertical},
    {"fdiagonal", bsFDiagonal}, {"bdiagonal", bsBDiagonal}, {"cross", bsCross},           {"diagcross", bsDiagCross},
};

// Splits the member, resolves its value and offers it to the common rows before the shape's own.
// "Pen.Width=3;" becomes pen.width and 3, is refused by the common rows and sets the pen. The
// words for figures and styles are not lowered here, so "Circle" matches nothing while "circle"
// does.
void SetShapeProperty(TShape* shape, const std::string& member) {
    const TMember m = SplitMember(member);
    const std::string v = ResolvePropertyValue(m.value);
    const std::string& n = m.name;
    if (n == "title") return;  // a shape has no caption
    if (ApplyCommonRow(shape, n, v, crAll)) return;
    if (n == "shape") {
        if (auto f = Lookup(Figures, v)) shape->SetShape(*f);
    } else if (n == "pen.color.i") {
        shape->Pen().SetColor(static_cast<TColor>(TextToInt(v)));
    } else if (n == "pen.mode") {
        if (auto mode = Lookup(PenModes, v)) shape->Pen().SetMode(*mode);
    } else if (n == "pen.style") {
        if (auto style = Lookup(PenStyles, v)) shape->Pen().SetStyle(*style);
    } else if (n == "pen.width") {
        shape->Pen().SetWidth(TextToInt(v));  // a negative width is ignored
    } else if (n == "brush.color.i") {
        // The order of lines therefore counts: "brush.style=clear;" has to follow the colour line
        // for the brush to stay clear.
        shape->Brush().SetColor(static_cast<TColor>(TextToInt(v)));  // a clear brush becomes solid
    } else if (n == "brush.style") {
        if (auto style = Lookup(BrushStyles, v)) shape->Brush().SetStyle(*style);
    } else if (n == "brush.image") {
        // When no file is found, the brush keeps its present colour and style.
        if (std::optional<std::string> path = FindObjectFile(v)) {
            TBitmap pattern;
            pattern.LoadFromFile(*path);
            shape->Brush().SetBitmap(&pattern);
        }
    }
}

}  // namespace

void BuildShape(const std::string& name, const TLineViews& objects) {
    BuildCommon<TShape, SetShapeProperty>(name, objects, LastShape);
}

void DestroyShapeWidget(TComponent* found) { DestroyAs<TShape>(found); }
