// Colours, points and rectangles, fonts.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A colour reference 0x00BBGGRR, or a system colour (top byte 0xFF, low byte the
// system colour index), or clNone / clDefault.
using TColor = int32_t;

constexpr TColor TColorOf(uint32_t v) { return static_cast<TColor>(v); }
// Plain colour from its three components.
constexpr TColor RGB(int r, int g, int b) {
    return TColorOf((static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
                    ((static_cast<uint32_t>(b) & 0xFF) << 16));
}

// Plain colours.
constexpr TColor clBlack = TColorOf(0x000000);
constexpr TColor clMaroon = TColorOf(0x000080);
constexpr TColor clGreen = TColorOf(0x008000);
constexpr TColor clOlive = TColorOf(0x008080);
constexpr TColor clNavy = TColorOf(0x800000);
constexpr TColor clPurple = TColorOf(0x800080);
constexpr TColor clTeal = TColorOf(0x808000);
constexpr TColor clGray = TColorOf(0x808080);
constexpr TColor clSilver = TColorOf(0xC0C0C0);
constexpr TColor clRed = TColorOf(0x0000FF);
constexpr TColor clLime = TColorOf(0x00FF00);
constexpr TColor clYellow = TColorOf(0x00FFFF);
constexpr TColor clBlue = TColorOf(0xFF0000);
constexpr TColor clFuchsia = TColorOf(0xFF00FF);
constexpr TColor clAqua = TColorOf(0xFFFF00);
constexpr TColor clLtGray = TColorOf(0xC0C0C0);
constexpr TColor clDkGray = TColorOf(0x808080);
constexpr TColor clWhite = TColorOf(0xFFFFFF);
constexpr TColor clMoneyGreen = TColorOf(0xC0DCC0);
constexpr TColor clSkyBlue = TColorOf(0xF0CAA6);
constexpr TColor clCream = TColorOf(0xF0FBFF);
constexpr TColor clMedGray = TColorOf(0xA4A0A0);
constexpr TColor clNone = TColorOf(0x1FFFFFFF);
constexpr TColor clDefault = TColorOf(0x20000000);

// System colours: 0xFF000000 + the system colour index.
constexpr TColor clScrollBar = TColorOf(0xFF000000);
constexpr TColor clBackground = TColorOf(0xFF000001);
constexpr TColor clActiveCaption = TColorOf(0xFF000002);
constexpr TColor clInactiveCaption = TColorOf(0xFF000003);
constexpr TColor clMenu = TColorOf(0xFF000004);
constexpr TColor clWindow = TColorOf(0xFF000005);
constexpr TColor clWindowFrame = TColorOf(0xFF000006);
constexpr TColor clMenuText = TColorOf(0xFF000007);
constexpr TColor clWindowText = TColorOf(0xFF000008);
constexpr TColor clCaptionText = TColorOf(0xFF000009);
constexpr TColor clActiveBorder = TColorOf(0xFF00000A);
constexpr TColor clInactiveBorder = TColorOf(0xFF00000B);
constexpr TColor clAppWorkSpace = TColorOf(0xFF00000C);
constexpr TColor clHighlight = TColorOf(0xFF00000D);
constexpr TColor clHighlightText = TColorOf(0xFF00000E);
constexpr TColor clBtnFace = TColorOf(0xFF00000F);
constexpr TColor clBtnShadow = TColorOf(0xFF000010);
constexpr TColor clGrayText = TColorOf(0xFF000011);
constexpr TColor clBtnText = TColorOf(0xFF000012);
constexpr TColor clInactiveCaptionText = TColorOf(0xFF000013);
constexpr TColor clBtnHighlight = TColorOf(0xFF000014);
constexpr TColor cl3DDkShadow = TColorOf(0xFF000015);
constexpr TColor cl3DLight = TColorOf(0xFF000016);
constexpr TColor clInfoText = TColorOf(0xFF000017);
constexpr TColor clInfoBk = TColorOf(0xFF000018);
constexpr TColor clHotLight = TColorOf(0xFF00001A);
constexpr TColor clGradientActiveCaption = TColorOf(0xFF00001B);
constexpr TColor clGradientInactiveCaption = TColorOf(0xFF00001C);
constexpr TColor clMenuHighlight = TColorOf(0xFF00001D);
constexpr TColor clMenuBar = TColorOf(0xFF00001E);

// The plain colour 0x00BBGGRR of a colour: system colours are looked up in the desktop
// palette; clNone and clDefault give white; other values keep their low 24 bits.
uint32_t ColorToRGB(TColor color);
inline int GetRValue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }
inline int GetGValue(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
inline int GetBValue(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

// Left/top included, right/bottom excluded.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

// Font style bits.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

constexpr int DEFAULT_CHARSET = 1;

// A font: face name, height in pixels (negative: character height without the internal
// leading) or size in points at 96 pixels per inch,
// colour, style bits and character set. Every change is reported through OnChange.
class TFont {
public:
    static constexpr int PixelsPerInch = 96;

    TFont();
    TFont(const TFont& other);
    TFont& operator=(const TFont& other);  // same as Assign: copies the values, not OnChange

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    int Height() const { return height_; }
    void SetHeight(int height);
    // Points: -Height * 72 / 96, rounded. Setting a size sets Height to -size * 96 / 72.
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    int Charset() const { return charset_; }
    void SetCharset(int charset);

    void Assign(const TFont& other);
    bool SameAs(const TFont& other) const;

    // Called after each change (the owning control repaints with the new font).
    std::function<void()> OnChange;

private:
    void Changed();
    std::string name_;
    int height_;
    TColor color_;
    TFontStyles style_ = 0;
    int charset_ = DEFAULT_CHARSET;
};

// ---- drawing: pens, brushes, pictures and the canvas ----
// Declared here so that the picture classes, the widgets and the drawing canvas share
// one interface; the Canvas*.cpp files and Bitmap.cpp implement them.

class TCanvas;
class TBitmap;

// An operation the picture class cannot do ("Scan line index out of range", saving a
// class that cannot be saved, ...).
TOVAK_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception)

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
// The 16 mixes of pen and screen (the desktop's R2_BLACK .. R2_WHITE, in that order).
enum TPenMode {
    pmBlack, pmNotMerge, pmMaskNotPen, pmNotCopy, pmMaskPenNot, pmNot, pmXor, pmNotMask,
    pmMask, pmNotXor, pmNop, pmMergeNotPen, pmCopy, pmMergePenNot, pmMerge, pmWhite
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    int Width() const { return width_; }
    void SetWidth(int w);  // a negative width is ignored; 0 draws as 1
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode m);
    void Assign(const TPen& other);
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

class TBrush {
public:
    TBrush();
    ~TBrush();
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;
    TColor Color() const { return color_; }
    void SetColor(TColor c);  // a clear brush becomes solid
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s);
    // Pattern brush: the top-left 8x8 pixels of the bitmap (a copy); nullptr clears it.
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(const TBitmap* bitmap);
    void Assign(const TBrush& other);
    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
};

// Base of the picture classes. Loading raises the class's own "... image is not valid"
// text on data it cannot read and keeps the picture it had.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual const char* ClassName() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool v);
    // Reads the whole file (EFOpenError when it cannot be opened) and calls LoadFromBytes.
    virtual void LoadFromFile(const std::string& path);
    virtual void LoadFromBytes(const uint8_t* data, size_t size) = 0;
    virtual void SaveToFile(const std::string& path) const;  // EInvalidGraphicOperation by default
    // Draws the picture stretched into dest (left/top included, right/bottom excluded).
    virtual void Draw(TCanvas& canvas, const TRect& dest) const = 0;
    // Animated pictures: frames and their delays in milliseconds (a still picture has one).
    virtual int FrameCount() const { return 1; }
    std::function<void()> OnChange;

protected:
    void Changed() { if (OnChange) OnChange(); }
    bool transparent_ = false;
};

// The largest bitmap side and area accepted (larger sizes raise EOutOfResources).
constexpr int MaxBitmapSide = 16384;
constexpr int64_t MaxBitmapPixels = int64_t(16384) * 8192;

// Storage whose new elements are left unset: who sizes it writes them.
template <class T>
struct TUnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <class U>
    TUnsetAllocator(const TUnsetAllocator<U>&) {}
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        if constexpr (sizeof...(A) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
// Pixels 0xAARRGGBB of a bitmap or a decoded frame, rows one after another.
using TPixelBuffer = std::vector<uint32_t, TUnsetAllocator<uint32_t>>;

// A picture of 32-bit pixels 0xAARRGGBB of its own (alpha is 0xFF unless HasAlpha), row
// 0 at the top. Transparent drawing leaves out the TransparentColor: by default the colour
// of the bottom-left pixel.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap() override;
    const char* ClassName() const override { return "TBitmap"; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // New size, new pixels white; EOutOfResources past the limits.
    void SetSize(int width, int height);
    void SetWidth(int w) { SetSize(w, height_); }
    void SetHeight(int h) { SetSize(width_, h); }
    // Row y; EInvalidGraphicOperation "Scan line index out of range" outside the bitmap.
    uint32_t* ScanLine(int y);
    const uint32_t* ScanLine(int y) const;
    // All rows, top row first, Width() pixels each (null while empty).
    uint32_t* Bits() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint32_t* Bits() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    bool HasAlpha() const { return hasAlpha_; }
    void SetHasAlpha(bool v) { hasAlpha_ = v; }
    TColor TransparentColor() const;  // bottom-left pixel unless set
    void SetTransparentColor(TColor c);
    TCanvas& Canvas();
    // BMP reading ("Bitmap image is not valid") and writing (24 bits, or 32 with alpha).
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    void SaveToFile(const std::string& path) const override;
    void Draw(TCanvas& canvas, const TRect& dest) const override;
    void Assign(const TBitmap& other);
    // Takes over width x height pixels without a copy (pixels.size() is their count).
    void TakePixels(int width, int height, TPixelBuffer&& pixels, bool hasAlpha);
    // Encoded BMP file (what SaveToFile writes).
    std::vector<uint8_t> SaveToBytes() const;

private:
    friend class TCanvas;
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
    bool transparentColorSet_ = false;
    TColor transparentColor_ = clNone;
    TPixelBuffer pixels_;
    TCanvas* canvas_ = nullptr;
};

// Draws on a bitmap with the desktop's rules: rectangles and ellipses leave out their right
// and bottom edges, lines their end point; figures are outlined with the pen and filled with
// the brush; text is written with the font, y the top of its cell.
class TCanvas {
public:
    explicit TCanvas(TBitmap* target);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    TBitmap* Target() const { return target_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void PolyBezier(const std::vector<TPoint>& points);  // 3n+1 points, else nothing
    // Returns the text's width, as TextWidth gives it.
    int TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    TColor Pixel(int x, int y) const;  // clNone outside the bitmap
    void SetPixel(int x, int y, TColor c);
    void Draw(int x, int y, const TGraphic* graphic);
    void StretchDraw(const TRect& dest, const TGraphic* graphic);
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // Puts pixels of a bitmap into dest, stretched (nearest pixel); transparent drawing
    // leaves out the given colour; alpha is blended when the bitmap has it.
    void DrawBitmap(const TRect& dest, const TBitmap& bitmap, const TRect& sourceRect, bool transparent);

    // Called after each drawing operation (the widget that shows the bitmap repaints);
    // the target bitmap's OnChange is called too.
    std::function<void()> OnChange;

private:
    friend struct CanvasOps;
    friend struct FigureOps;
    void Changed();
    TBitmap* target_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
};
