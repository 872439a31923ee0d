// Colours, points and rectangles, fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
// leading, as the original platform stores it) or size in points at 96 pixels per inch,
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
