#include "xcanvas.h"

#include "Classes.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gif.h"
#include "Jpeg.h"
#include "Pictures.h"
#include "Png.h"
#include "RunState.h"
#include "SysUtils.h"
#include "WidgetFrame.h"
#include "XEvents.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace {

TWeak<TForm> CanvasForm;
TWeak<TImage> CurrentCanvas;
// Set once a surface was created or SelectCanvas ran, even when SelectCanvas found no image. It
// does not promise a current image, so the drawing functions test for the canvas as well.
bool CanvasReady = false;
// The argument text of the latest drawing command, without its brackets. GetArg1 to GetArg8 read
// from it, so a drawing function stores its argument here before it reads a field.
std::string CanvasArgs;
std::vector<TPoint> CanvasPoints;

// Set while the test drawing runs; left set when it raised, so that a paint handler that
// fails is reported once instead of on every repaint.
bool TestPaintFailed = false;

// Coordinates and sizes from scripts stay far inside the platform's integer range.
constexpr int64_t CoordinateLimit = int64_t(1) << 30;
constexpr int MaxPenWidth = 1000;
constexpr int MaxFontSize = 1000;

// Callers add in 64 bits and clamp afterwards: 2000000000 + 2000000000 becomes 1073741824 instead
// of overflowing an int.
int ClampCoordinate(int64_t v) { return static_cast<int>(std::clamp(v, -CoordinateLimit, CoordinateLimit)); }

// The first n characters of the text, ASCII letters lower-cased, equal the word (n its
// length, in lower case); other bytes, the Czech letters among them, are compared as they are.
bool WordMatches(const std::string& text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// out := the text from 1-based position `from` up to the last but one character, in out's
// own storage.
void FromUpToLastButOne(const std::string& text, size_t from, std::string& out) {
    if (from >= 1 && text.size() > from)
        out.assign(text, from - 1, text.size() - from);
    else
        out.clear();
}

// The storage of the operand being cut out, kept from command to command; a command run
// while another runs takes a fresh one.
std::string OperandStorage;

// The current surface's canvas; none when no image is current.
TCanvas* SurfaceCanvas() {
    TImage* image = CurrentCanvas.get();
    return image ? &image->Canvas() : nullptr;
}

// Field k (1-based) of the argument text.
std::string Field(int k) {
    const std::string& args = CanvasArgs;
    size_t start = 0;
    // For "10,20,30" and k = 2 the loop runs once and sets start to 3, just past the first comma.
    // The field then ends at the second comma and is "20".
    for (int i = 1; i < k; ++i) {
        size_t comma = args.find(',', start);
        if (comma == std::string::npos) return args;  // fewer than k - 1 commas
        start = comma + 1;
    }
    size_t end = args.find(',', start);
    return args.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int32_t Arg(int k) { return StrToInt(Field(k)); }

// ---- words ----

using Operation = void (*)(const std::string&);

struct FirstLevelWord {
    std::string_view word;
    int operandFrom;  // 0: no operand
    Operation run;
};

// The tables hold functions that take an operand; this adapts one that takes none.
void FormWord(const std::string&) { FormCommand(); }

// The first matching row wins, so a longer word must stand before a word it begins with: "input"
// before "in", "outputfrom" before "output" before "out".
const FirstLevelWord EnglishWords[] = {
    {"use", 5, UseCommand},        {"workspace", 11, SelectCanvas}, {"form", 0, FormWord},
    {"set", 5, SetProperty},       {"new", 5, DrawCommand},         {"input", 7, LoadImage},
    {"in", 4, LoadImage},          {"create", 8, DrawCommand},      {"outputfrom", 12, SaveImage},
    {"output", 8, SaveImage},      {"out", 5, SaveImage},           {"zoom", 6, ZoomForm},
};

const FirstLevelWord CzechWords[] = {
    {"vem_z", 7, UseCommand}, {"prostor", 9, SelectCanvas}, {"nastav", 8, SetProperty},
    {"novy", 6, DrawCommand}, {"vstup", 7, LoadImage},      {"vystup", 8, SaveImage},
};

template <size_t N>
bool RunFirstLevel(const FirstLevelWord (&words)[N], const std::string& command) {
    for (const FirstLevelWord& w : words) {
        if (!WordMatches(command, w.word)) continue;
        std::string operand = std::move(OperandStorage);
        FromUpToLastButOne(command, static_cast<size_t>(w.operandFrom), operand);
        w.run(operand);
        OperandStorage = std::move(operand);
        return true;
    }
    return false;
}

void CreateWorkspaceWord(const std::string&) { CreateWorkspace(); }
void CreateWidgetWord(const std::string&) { CreateWidget(); }

struct DrawingWord {
    std::string_view word;
    int argsFrom;     // 0: no arguments
    bool needsReady;  // acts only once a surface exists
    Operation run;
};

// "rectangle" must stay before "rect". The blank in "line " keeps that row from taking "lineto"
// and "lineangle".
const DrawingWord EnglishDrawingWords[] = {
    {"workspace", 0, false, CreateWorkspaceWord},
    {"widget", 0, false, CreateWidgetWord},
    {"ellipse", 10, true, DrawEllipse},
    {"text", 7, true, DrawTextOut},
    {"line ", 7, true, DrawLine},
    {"moveto", 9, true, DrawMoveTo},
    {"rectangle", 12, true, DrawRectangle},
    {"rect", 7, true, DrawRect},
    {"lineto", 9, true, DrawLineTo},
    {"diagonal", 11, true, DrawDiagonal},
    {"horiz", 8, true, DrawHoriz},
    {"vert", 7, true, DrawVert},
    {"lineangle", 12, true, DrawLineAngle},
    {"chord", 8, true, DrawChord},
    {"pie", 6, true, DrawPie},
    {"polygon", 10, true, DrawPolygon},
    {"polyline", 11, true, DrawPolyline},
    {"polybezier", 13, true, DrawPolyBezier},
    {"penpos", 9, true, PenPosCommand},
    {"pixel", 8, true, DrawPixel},
    {"fillrect", 11, true, DrawRectangle},
};

// The Czech words in the script's 8-bit text (code page 1250).
const DrawingWord CzechDrawingWords[] = {
    {"prostor", 0, false, CreateWorkspaceWord},
    {"p\xF8\xED" "davek", 0, false, CreateWidgetWord},
    {"elipsa", 9, true, DrawEllipse},
    {"text", 7, true, DrawTextOut},
    {"\xE8\xE1ra ", 7, true, DrawLine},
    {"posu\xF2", 8, true, DrawMoveTo},
    {"obd\xE9ln\xEDk", 11, true, DrawRect},
    {"\xE8\xE1ra_do", 10, true, DrawLineTo},
};

template <size_t N>
bool RunDrawingWord(const DrawingWord (&words)[N], const std::string& command) {
    for (const DrawingWord& w : words) {
        if (!WordMatches(command, w.word)) continue;
        if (w.needsReady && !CanvasReady) continue;
        FromUpToLastButOne(command, static_cast<size_t>(w.argsFrom), CanvasArgs);
        w.run(CanvasArgs);
        return true;
    }
    return false;
}

// ---- surfaces ----

TImage* FindImage(const std::string& name) {
    TForm* form = CanvasForm.get();
    if (!form) return nullptr;
    TComponent* c = form->FindComponent(name);
    return c ? CastTo<TImage>(c) : nullptr;
}

// Returns null and changes nothing when there is no form. Otherwise the new image becomes the
// current surface, in place of the one before.
TImage* CreateSurface(const std::string& name) {
    TForm* form = CanvasForm.get();
    if (!form) return nullptr;
    auto* image = new TImage(form);
    CurrentCanvas.reset(image);
    image->SetName(name);
    image->SetStretch(true);
    CanvasReady = true;
    image->SetParent(form);
    SetCurrentForm(form);
    form->OnResize = RepaintForm;
    image->SetAlign(alClient);
    return image;
}

// ---- pictures ----

// Appends the format's extension unless the name already ends in exactly it.
std::string WithExtension(const std::string& name, const std::string& ext) {
    // The comparison is case-sensitive: with ".jpg", "photo.jpg" stays as it is but "photo.JPG"
    // becomes "photo.JPG.jpg".
    return ExtractFileExt(name) == ext ? name : name + ext;
}

// "PNG out.png" gives "out.png"; a text without a blank gives an empty name.
std::string AfterFirstBlank(const std::string& text) {
    int64_t blank = Pos(" ", text);
    return blank == 0 ? std::string() : Copy(text, blank + 1, Length(text));
}

enum class SaveFormat { Bmp, Jpeg, Png, Gif };

// The surface's pixels as a bitmap: its own bitmap, or the picture it shows drawn at its
// size (the shown picture is kept).
TBitmap SurfacePixels(TImage& image, const std::string& fileName) {
    TGraphic* g = image.Picture().Graphic();
    if (!g || g->Empty())
        throw EInOutError(Format("Cannot create file \"%s\". %s", {fileName, "The picture is empty"}));
    if (auto* b = dynamic_cast<TBitmap*>(g)) return *b;
    TBitmap pixels;
    // The size is that of the graphic, not of the control showing it, so a stretched picture is
    // saved unstretched.
    pixels.SetSize(g->Width(), g->Height());
    g->Draw(pixels.Canvas(), Rect(0, 0, g->Width(), g->Height()));
    return pixels;
}

void SaveInFormat(TImage& image, SaveFormat format, const std::string& fileName) {
    // Comes first because it throws for an empty picture, before a file is written.
    TBitmap pixels = SurfacePixels(image, fileName);
    switch (format) {
    case SaveFormat::Jpeg: {
        TJPEGImage jpeg;
        jpeg.Assign(pixels);
        jpeg.SaveToFile(fileName);
        break;
    }
    case SaveFormat::Png: {
        TPNGObject png;
        png.Assign(pixels);
        png.SetTransparent(true);
        png.CreateAlpha();
        png.SaveToFile(fileName);
        break;
    }
    case SaveFormat::Gif: {
        TGIFImage gif;
        gif.Assign(pixels);
        gif.SetTransparent(true);
        gif.SaveToFile(fileName);
        break;
    }
    case SaveFormat::Bmp:
        pixels.SaveToFile(fileName);
        break;
    }
}

// The picture saves itself in the format of the graphic it holds; an empty one writes nothing.
void SavePicture(TImage& image, const std::string& fileName) {
    TGraphic* g = image.Picture().Graphic();
    if (!g || g->Empty()) return;
    g->SaveToFile(fileName);
}

// The image takes on the picture's size before the picture is drawn at its top left corner.
void DrawLoaded(TImage& image, const TGraphic& picture) {
    image.SetWidth(picture.Width());
    image.SetHeight(picture.Height());
    image.Canvas().Draw(0, 0, &picture);
}

}  // namespace

// ---- dispatcher ----

void InitCanvas() {
    InitRuntime();
    SetCanvasRunner(CanvasExecute);
    AddRunStateReset(ResetCanvasState);
}

void CanvasExecute(TForm* form, const std::string& command) {
    // Stored before the null test, so a call without a form also forgets the form of the call
    // before.
    CanvasForm.reset(form);
    if (!form) return;  // no script window: nothing to draw on
    if (!RunFirstLevel(EnglishWords, command)) CanvasExecuteCzech(form, command);
}

// Can be called directly, so it stores the form itself. A command that its table does not know
// either is ignored.
void CanvasExecuteCzech(TForm* form, const std::string& command) {
    CanvasForm.reset(form);
    if (!form) return;
    RunFirstLevel(CzechWords, command);
}

void UseCommand(const std::string& operand) {
    // Whole words are compared here, so "testpaintcanvasimg" is not taken for "testpaintcanvas".
    // The short word hooks the test drawing to the form's paint event; the long one draws once,
    // right away.
    std::string word = LowerCase(operand);
    if (word == "testpaintcanvas") {
        if (TForm* form = CanvasForm.get()) form->OnPaint = TestPaint;
    } else if (word == "testpaintcanvasimg" && CanvasReady) {
        TestPaint(nullptr);
    }
}

// Does nothing, yet its table row uses the word up, so a "form" command does not go on to the
// Czech table.
void FormCommand() {}

void SelectCanvas(const std::string& operand) {
    int64_t blank = Pos(" ", operand);
    std::string name = blank == 0 ? operand : Copy(operand, 1, blank - 1);
    // An unknown name leaves no current image; later drawing commands then read their arguments
    // but draw nothing.
    CurrentCanvas.reset(FindImage(name));
    CanvasReady = true;
}

void ZoomForm(const std::string& operand) {
    TForm* form = CanvasForm.get();
    auto scaled = [&](int size) {
        // A factor of 1.5 on a width of 301 gives 451.5, floored to 451. The upper limit is
        // applied while the value is still a double, because converting one beyond the int range
        // is undefined.
        double v = std::floor(StrToFloat(operand) * size);
        // Written as a negation because a comparison with NaN is false, so NaN ends up here too.
        if (!(v >= 0)) return 0;  // negative or not a number
        return static_cast<int>(std::min(v, double(MaxBitmapSide)));
    };
    int width = scaled(form ? form->Width() : 0);
    if (form) form->SetWidth(width);
    // The height is read after the new width was set, so a change of height caused by that step is
    // taken into account.
    int height = scaled(form ? form->Height() : 0);
    if (form) form->SetHeight(height);
}

void TestPaint(TComponent*) {
    if (TestPaintFailed) return;
    TForm* form = CanvasForm.get();
    if (!form || !CurrentCanvas.get()) return;
    TestPaintFailed = true;  // stays set when the drawing raises, the canvas access included
    TCanvas* canvas = SurfaceCanvas();
    canvas->Pen().SetWidth(10);
    canvas->Ellipse(250, 150, 0, 0);
    canvas->TextOut(40, 70, "Testing Canvas Object on form " + form->Name());
    TestPaintFailed = false;
}

// ---- settings ----

namespace {

// value is a plain int so that pen styles, pen modes and brush styles can share one row type. The
// caller must cast it to the enum that belongs to the table it searched.
struct StyleName {
    const char* name;
    int value;
};

const StyleName PenStyles[] = {
    {"solid", psSolid},       {"dash", psDash},       {"dot", psDot},
    {"dashdot", psDashDot},   {"dashdotdot", psDashDotDot}, {"clear", psClear},
    {"insideframe", psInsideFrame}, {"user", psUserStyle}, {"alternate", psAlternate},
};

const StyleName PenModes[] = {
    {"black", pmBlack},   {"white", pmWhite},     {"nop", pmNop},
    {"not", pmNot},       {"copy", pmCopy},       {"notcopy", pmNotCopy},
    {"mergepennot", pmMergePenNot}, {"masknotpen", pmMaskPenNot}, {"merge", pmMerge},
    {"notmerge", pmNotMerge}, {"mask", pmMask},   {"notmask", pmNotMask},
    {"xor", pmXor},       {"notxor", pmNotXor},
};

const StyleName BrushStyles[] = {
    {"solid", bsSolid},         {"clear", bsClear},         {"horizontal", bsHorizontal},
    {"vertical", bsVertical},   {"fdiagonal", bsFDiagonal}, {"bdiagonal", bsBDiagonal},
    {"cross", bsCross},         {"diagcross", bsDiagCross},
};

// Needs an exact match with a lower-case name; SetProperty has lower-cased the value. On null the
// callers leave the setting alone.
template <size_t N>
const StyleName* FindStyle(const StyleName (&table)[N], const std::string& value) {
    for (const StyleName& s : table)
        if (value == s.name) return &s;
    return nullptr;
}

}  // namespace

void SetProperty(const std::string& setting) {
    // "Pen.Width=3" becomes the key "pen.width" and the value "3". Without "=" the whole text is
    // the key and the value is empty.
    int64_t eq = Pos("=", setting);
    std::string key = LowerCase(eq == 0 ? setting : Copy(setting, 1, eq - 1));
    std::string value = LowerCase(eq == 0 ? std::string() : Copy(setting, eq + 1, Length(setting)));

    if (key == "pen.width") {
        int32_t width = TextToInt(value);
        // A width of 5000 becomes 1000, and a negative one is ignored.
        if (TCanvas* c = SurfaceCanvas(); c && width >= 0) c->Pen().SetWidth(std::min(width, MaxPenWidth));
    } else if (key == "pen.color.i" || key == "pen.color") {
        TColor color = TextToInt(value);
        if (TCanvas* c = SurfaceCanvas()) c->Pen().SetColor(color);
    } else if (key == "font.color.i" || key == "font.color") {
        TColor color = TextToInt(value);
        if (TCanvas* c = SurfaceCanvas()) c->Font().SetColor(color);
    } else if (key == "font.size") {
        // Negative sizes are kept, limited in the same way: -5000 becomes -1000.
        int32_t size = std::clamp<int32_t>(TextToInt(value), -MaxFontSize, MaxFontSize);
        if (TCanvas* c = SurfaceCanvas()) c->Font().SetSize(size);
    } else if (key == "pen.style") {
        if (const StyleName* s = FindStyle(PenStyles, value))
            if (TCanvas* c = SurfaceCanvas()) c->Pen().SetStyle(static_cast<TPenStyle>(s->value));
    } else if (key == "pen.mode") {
        if (const StyleName* s = FindStyle(PenModes, value))
            if (TCanvas* c = SurfaceCanvas()) c->Pen().SetMode(static_cast<TPenMode>(s->value));
    } else if (key == "brush.color.i") {
        TColor color = TextToInt(value);
        if (TCanvas* c = SurfaceCanvas()) {
            c->Brush().SetColor(color);
            // A clear brush paints nothing, so the new colour would not show without this change
            // to solid.
            if (c->Brush().Style() == bsClear) c->Brush().SetStyle(bsSolid);
        }
    } else if (key == "brush.style") {
        if (const StyleName* s = FindStyle(BrushStyles, value))
            if (TCanvas* c = SurfaceCanvas()) c->Brush().SetStyle(static_cast<TBrushStyle>(s->value));
    } else if (key == "brush.image") {
        std::optional<std::string> path = FindObjectFile(value);
        TCanvas* c = SurfaceCanvas();
        if (!path || !c) return;
        TBitmap pattern;
        pattern.LoadFromFile(*path);
        c->Brush().SetBitmap(&pattern);
    }
}

// ---- drawing ----

void DrawCommand(const std::string& command) {
    // The first word of a command does not fix the language of the second: "new" and "novy" both
    // come here and can be followed by a drawing word of either table.
    if (!RunDrawingWord(EnglishDrawingWords, command)) DrawCommandCzech(command);
}

void DrawCommandCzech(const std::string& command) { RunDrawingWord(CzechDrawingWords, command); }

void CreateWorkspace() { CreateSurface("CanvasWorkspace"); }

void CreateWidget() {
    TImage* image = CreateSurface("CanvasWidget");
    // CreateSurface returns null when there is no form.
    if (!image) return;
    image->SetTransparent(true);
    image->OnMouseDown = DragStart;
    image->OnMouseUp = DragStop;
    image->OnMouseMove = DragMove;
}

int32_t GetArg1() { return Arg(1); }
int32_t GetArg2() { return Arg(2); }
int32_t GetArg3() { return Arg(3); }
int32_t GetArg4() { return Arg(4); }
int32_t GetArg5() { return Arg(5); }
int32_t GetArg6() { return Arg(6); }
int32_t GetArg7() { return Arg(7); }
int32_t GetArg8() { return Arg(8); }
// Returned as written, quotes included; DrawTextOut takes them off.
std::string GetArg3Text() { return Field(3); }

// Makes one point per number, not per pair: each number replaces x or y in turn, and the current
// pair is stored. "10,20,30,40" gives (10,20), (10,20), (30,20), (30,40).
void ParsePoints() {
    size_t count = static_cast<size_t>(std::count(CanvasArgs.begin(), CanvasArgs.end(), ',')) + 1;
    std::vector<int32_t> numbers;
    numbers.reserve(count);
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t comma = CanvasArgs.find(',', start);
        // The numbers are collected before CanvasPoints is touched, so one that cannot be read
        // leaves the earlier points in place.
        numbers.push_back(StrToInt(CanvasArgs.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        // After the last number comma is npos and start wraps to 0. That value is not used, since
        // count is the number of commas plus one and the loop ends here.
        start = comma + 1;
    }
    // The first point is stored before any y was read: it takes the list's first y, so
    // that a figure starts where its numbers say.
    int32_t x = 0;
    // A single number has no y to take: "10" gives the point (10,0).
    int32_t y = count > 1 ? numbers[1] : 0;
    CanvasPoints.assign(count, TPoint{});
    for (size_t i = 0; i < count; ++i) {
        (i % 2 == 0 ? x : y) = numbers[i];
        CanvasPoints[i] = TPoint{x, y};
    }
}

void DrawEllipse(const std::string& args) {
    CanvasArgs = args;
    // The fields are read before the surface is looked up, so an unreadable number is noticed even
    // when no image is current.
    int32_t x1 = GetArg1(), y1 = GetArg2(), x2 = GetArg3(), y2 = GetArg4();
    if (TCanvas* c = SurfaceCanvas()) c->Ellipse(x1, y1, x2, y2);
}

void DrawTextOut(const std::string& args) {
    CanvasArgs = args;
    int32_t x = GetArg1(), y = GetArg2();
    std::string text = Unquote(GetArg3Text());
    TCanvas* c = SurfaceCanvas();
    if (!c) return;
    const int width = c->TextOut(x, y, text);
    c->MoveTo(ClampCoordinate(int64_t(x) + width), y);
}

namespace {
// Moves to (x, y), then reads the end point and draws the line there: an unreadable later
// field leaves the pen moved and nothing drawn.
template <class EndPoint>
void MoveThenLine(const std::string& args, EndPoint end) {
    CanvasArgs = args;
    int32_t x = GetArg1(), y = GetArg2();
    TCanvas* c = SurfaceCanvas();
    if (c) c->MoveTo(x, y);
    // The start goes over in 64 bits, so that the end functions can add a length without overflow;
    // the result is clamped below.
    auto [ex, ey] = end(int64_t(x), int64_t(y));
    if (c) c->LineTo(ClampCoordinate(ex), ClampCoordinate(ey));
}
}  // namespace

void DrawLine(const std::string& args) {
    // The end point is given outright, so the start passed in is not needed.
    MoveThenLine(args, [](int64_t, int64_t) { return std::pair<int64_t, int64_t>(GetArg3(), GetArg4()); });
}

void DrawMoveTo(const std::string& args) {
    CanvasArgs = args;
    int32_t x = GetArg1(), y = GetArg2();
    if (TCanvas* c = SurfaceCanvas()) c->MoveTo(x, y);
}

void DrawRectangle(const std::string& args) {
    CanvasArgs = args;
    int32_t x1 = GetArg1(), y1 = GetArg2(), x2 = GetArg3(), y2 = GetArg4();
    if (TCanvas* c = SurfaceCanvas()) c->Rectangle(x1, y1, x2, y2);
}

void DrawRect(const std::string& args) {
    CanvasArgs = args;
    int32_t x = GetArg1(), y = GetArg2(), w = GetArg3(), h = GetArg4();
    // Takes a width and a height where DrawRectangle takes a second corner: "10,20,100,50" reaches
    // (110,70) here and (100,50) there.
    if (TCanvas* c = SurfaceCanvas()) c->Rectangle(x, y, ClampCoordinate(int64_t(x) + w), ClampCoordinate(int64_t(y) + h));
}

void DrawLineTo(const std::string& args) {
    CanvasArgs = args;
    int32_t x = GetArg1(), y = GetArg2();
    if (TCanvas* c = SurfaceCanvas()) c->LineTo(x, y);
}

void DrawDiagonal(const std::string& args) {
    MoveThenLine(args, [](int64_t x, int64_t y) {
        // One length serves both directions: "10,20,30" draws from (10,20) to (40,50), and a
        // negative length goes up and to the left.
        int64_t length = GetArg3();
        return std::pair<int64_t, int64_t>(x + length, y + length);
    });
}

void DrawHoriz(const std::string& args) {
    // "10,20,30" draws from (10,20) to (40,20).
    MoveThenLine(args, [](int64_t x, int64_t y) { return std::pair<int64_t, int64_t>(x + GetArg3(), y); });
}

void DrawVert(const std::string& args) {
    // "10,20,30" draws from (10,20) to (10,50).
    MoveThenLine(args, [](int64_t x, int64_t y) { return std::pair<int64_t, int64_t>(x, y + GetArg3()); });
}

void DrawLineAngle(const std::string& args) {
    MoveThenLine(args, [](int64_t x, int64_t y) {
        long double length = GetArg3();
        long double angle = static_cast<long double>(GetArg4()) + 30;
        // Floored before it is subtracted, so an offset of 2.5 moves the end back by 2 and one of
        // -2.5 moves it forward by 3. The clamp keeps the cast to an integer in range.
        auto offset = [](long double v) {
            v = std::floor(v);
            return static_cast<int64_t>(std::clamp<long double>(v, -CoordinateLimit, CoordinateLimit));
        };
        return std::pair<int64_t, int64_t>(x - offset(length * std::cos(angle)), y - offset(length * std::sin(angle)));
    });
}

void DrawChord(const std::string& args) {
    CanvasArgs = args;
    // The entries of a braced list are evaluated from left to right, so the first unreadable field
    // is the one that stops the command.
    int32_t a[8] = {GetArg1(), GetArg2(), GetArg3(), GetArg4(), GetArg5(), GetArg6(), GetArg7(), GetArg8()};
    if (TCanvas* c = SurfaceCanvas()) c->Chord(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void DrawPie(const std::string& args) {
    CanvasArgs = args;
    int32_t a[8] = {GetArg1(), GetArg2(), GetArg3(), GetArg4(), GetArg5(), GetArg6(), GetArg7(), GetArg8()};
    if (TCanvas* c = SurfaceCanvas()) c->Pie(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void DrawPolygon(const std::string& args) {
    CanvasArgs = args;
    ParsePoints();
    if (TCanvas* c = SurfaceCanvas()) c->Polygon(CanvasPoints);
}

void DrawPolyline(const std::string& args) {
    CanvasArgs = args;
    ParsePoints();
    if (TCanvas* c = SurfaceCanvas()) c->Polyline(CanvasPoints);
}

void DrawPolyBezier(const std::string& args) {
    CanvasArgs = args;
    ParsePoints();
    if (TCanvas* c = SurfaceCanvas()) c->PolyBezier(CanvasPoints);
}

// Draws nothing and leaves the pen alone; it just keeps the arguments for GetCanvasArgs and the
// GetArg functions.
void PenPosCommand(const std::string& args) { CanvasArgs = args; }

void DrawPixel(const std::string& args) {
    CanvasArgs = args;
    int32_t x = GetArg1(), y = GetArg2();
    // The third field is the colour as a plain number.
    TColor color = GetArg3();
    if (TCanvas* c = SurfaceCanvas()) c->SetPixel(x, y, color);
}

// ---- pictures ----

void LoadImage(const std::string& operand) {
    TImage* image = CurrentCanvas.get();
    // The format word must be in capitals. "JPEG photo" has its name from position 6 and loads
    // "photo.jpg". The file is read before the surface is tested, so a load error shows even
    // without a surface.
    if (Copy(operand, 1, 4) == "JPEG") {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(WithExtension(Copy(operand, 6, Length(operand)), ".jpg"));
        if (image) DrawLoaded(*image, jpeg);
    } else if (Copy(operand, 1, 3) == "PNG") {
        TPNGObject png;
        png.LoadFromFile(WithExtension(Copy(operand, 5, Length(operand)), ".png"));
        png.SetTransparent(true);
        png.CreateAlpha();
        if (image) DrawLoaded(*image, png);
    } else if (Copy(operand, 1, 3) == "GIF") {
        // Held on the heap because an animation is handed over to the image below; a GIF of one
        // frame is freed at the end of this branch.
        auto gif = std::make_unique<TGIFImage>();
        gif->SetAnimate(true);
        gif->LoadFromFile(WithExtension(Copy(operand, 5, Length(operand)), ".gif"));
        gif->SetTransparent(true);
        gif->SetAnimate(true);
        if (image) {
            DrawLoaded(*image, *gif);
            // An animated GIF goes on painting its frames onto the surface, which owns it.
            if (gif->FrameCount() > 1) image->PlayOnCanvas(std::move(gif));
        }
    } else {
        // Bitmap names go through FindObjectFile, and one it cannot resolve draws nothing. The
        // other formats are opened under the name as given.
        if (std::optional<std::string> path = FindObjectFile(WithExtension(operand, ".bmp"))) {
            TBitmap bitmap;
            bitmap.LoadFromFile(*path);
            if (image) DrawLoaded(*image, bitmap);
        }
    }
    // Applies even when no bitmap was found. The current image is looked up again instead of
    // reusing the pointer from the start.
    if (TImage* now = CurrentCanvas.get()) now->SetTransparent(true);
}

void SaveImage(const std::string& operand) {
    // Looks for a format word at a 1-based position; anything else counts as a bitmap.
    auto formatAt = [&](int64_t from) {
        if (Copy(operand, from, 4) == "JPEG") return SaveFormat::Jpeg;
        if (Copy(operand, from, 3) == "PNG") return SaveFormat::Png;
        if (Copy(operand, from, 3) == "GIF") return SaveFormat::Gif;
        return SaveFormat::Bmp;
    };
    if (Copy(operand, 1, 4) == "JPEG" || Copy(operand, 1, 3) == "GIF" || Copy(operand, 1, 3) == "PNG") {
        SaveFormat format = formatAt(1);
        // The condition above leaves three formats, so what is neither JPEG nor PNG is GIF here.
        const char* ext = format == SaveFormat::Jpeg ? ".jpg" : format == SaveFormat::Png ? ".png" : ".gif";
        std::string fileName = WithExtension(AfterFirstBlank(operand), ext);
        if (TImage* image = CurrentCanvas.get()) SaveInFormat(*image, format, fileName);
    } else if (Copy(operand, 1, 1) == "$") {
        int64_t blank = Pos(" ", operand);
        // For "$Image1 out.bmp" the blank is at 8, so 6 characters from position 2 give "Image1".
        std::string name = blank == 0 ? Copy(operand, 2, Length(operand)) : Copy(operand, 2, blank - 2);
        std::string fileName = AfterFirstBlank(operand);
        // The named image stays the current surface after saving. If it is not found, no image is
        // current and nothing is written.
        CurrentCanvas.reset(FindImage(name));
        if (TImage* image = CurrentCanvas.get()) SavePicture(*image, fileName);
    } else if (Copy(operand, 1, 14) == "__SELECTFILE__") {
        TForm* form = CanvasForm.get();
        if (!form) return;
        // "__SELECTFILE__" has 14 characters and a blank follows, so the format word starts at 16.
        SaveFormat format = formatAt(16);
        auto* dialog = new TSaveDialog(form);
        if (!dialog->Execute()) return;
        // Looked up after the dialog has closed, because the current image can change while it is
        // open.
        TImage* image = CurrentCanvas.get();
        if (!image) return;
        if (format == SaveFormat::Bmp)
            SavePicture(*image, dialog->FileName);
        else
            SaveInFormat(*image, format, dialog->FileName);
    } else {
        // The extension concerns the name alone: SavePicture writes the format of the graphic that
        // the image holds.
        std::string fileName = WithExtension(operand, ".bmp");
        if (TImage* image = CurrentCanvas.get()) SavePicture(*image, fileName);
    }
}

// ---- state ----

TForm* GetCanvasForm() { return CanvasForm.get(); }
TImage* GetCurrentCanvas() { return CurrentCanvas.get(); }
bool GetCanvasReady() { return CanvasReady; }
// Refers to the live text, which the next drawing command replaces; copy it to keep it.
const std::string& GetCanvasArgs() { return CanvasArgs; }
const std::vector<TPoint>& GetCanvasPoints() { return CanvasPoints; }

// A TestPaint handler still attached to a form does nothing after this, because it finds no canvas
// form.
void ResetCanvasState() {
    CanvasForm.reset(nullptr);
    CurrentCanvas.reset(nullptr);
    CanvasReady = false;
    CanvasArgs.clear();
    CanvasPoints.clear();
    // Lets the test drawing run again after one that raised.
    TestPaintFailed = false;
}
