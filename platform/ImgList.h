// Image lists: pictures of one size, shown by tool buttons.
#pragma once

#include "Classes.h"
#include "Graphics.h"

#include <string>
#include <utility>
#include <vector>

struct TImageListImpl;

// One entry of a picture palette: a character of the picture rows and its colour.
struct TPictureInk {
    char Key;
    TColor Color;
};

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    ~TImageList() override;
    const char* ClassName() const override { return "TImageList"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changing the size clears the list.
    void SetWidth(int w);
    void SetHeight(int h);
    TColor BlendColor() const { return blendColor_; }
    void SetBlendColor(TColor c) { blendColor_ = c; }
    int Count() const;
    void Clear();

    // Adds a picture drawn from text rows: each character is one cell of the picture
    // and takes the colour of its ink; characters without an ink are transparent. The
    // rows are scaled to the list's size. Returns the index of the new picture.
    int AddPicture(const std::vector<std::string>& rows, const std::vector<TPictureInk>& inks);

    // Colour of a pixel of picture index (0x00BBGGRR), or clNone where it is transparent.
    TColor Pixel(int index, int x, int y) const;

    // ---- for the platform's own classes ----
    TImageListImpl* Impl() const { return impl_; }
    int Version() const { return version_; }

private:
    int width_ = 16;
    int height_ = 16;
    TColor blendColor_ = clNone;
    TImageListImpl* impl_;
    int version_ = 0;
};
