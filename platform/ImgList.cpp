/*
 * Keeps each picture as text rows and turns it into a grid of colours on the first Pixel call that
 * hits it; later calls are plain lookups. The grids share the list's width and height, so a change
 * of either drops the pictures. The version number goes up when a picture is added or the list is
 * cleared, which tells a user of the list that its own copy is stale.
 */
#include "ImgList.h"

#include <algorithm>

// Pictures as their text rows and inks; the rows of colours (0x00BBGGRR, clNone where
// transparent) are made when a pixel is first asked for.
struct TImageListImpl {
    struct Picture {
        std::vector<std::string> rows;
        std::vector<TPictureInk> inks;
        std::vector<TColor> pixels;
    };
    std::vector<Picture> pictures;
    void Draw(Picture& pic, int width, int height);
};

TImageList::TImageList(TComponent* owner) : TComponent(owner), impl_(new TImageListImpl) {}

TImageList::~TImageList() { delete impl_; }

void TImageList::SetWidth(int w) {
    // The present size, or one of zero or less, is ignored and the pictures survive.
    if (w == width_ || w <= 0) return;
    width_ = w;
    Clear();
}

void TImageList::SetHeight(int h) {
    if (h == height_ || h <= 0) return;
    height_ = h;
    Clear();
}

int TImageList::Count() const { return static_cast<int>(impl_->pictures.size()); }

void TImageList::Clear() {
    impl_->pictures.clear();
    ++version_;
}

int TImageList::AddPicture(const std::vector<std::string>& rows, const std::vector<TPictureInk>& inks) {
    impl_->pictures.push_back({rows, inks, {}});
    ++version_;
    return Count() - 1;
}

void TImageListImpl::Draw(Picture& pic, int width, int height) {
    // Filled before the early return, so that even a picture without rows gets a non-empty grid,
    // which Pixel takes as drawn.
    pic.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), clNone);
    const std::vector<std::string>& rows = pic.rows;
    size_t rowCount = rows.size();
    size_t colCount = 0;
    for (const std::string& r : rows) colCount = std::max(colCount, r.size());
    if (rowCount == 0 || colCount == 0) return;
    for (int y = 0; y < height; ++y) {
        const std::string& row = rows[static_cast<size_t>(y) * rowCount / static_cast<size_t>(height)];
        for (int x = 0; x < width; ++x) {
            // Nearest cell, rounded down: with 8 columns on a width of 16, x = 5 takes column 2.
            // The longest row sets the column count, so the missing end of a shorter row stays
            // transparent.
            size_t col = static_cast<size_t>(x) * colCount / static_cast<size_t>(width);
            if (col >= row.size()) continue;
            // The first ink with a matching key wins.
            for (const TPictureInk& ink : pic.inks)
                if (ink.Key == row[col]) {
                    pic.pixels[static_cast<size_t>(y) * width + x] = static_cast<TColor>(ColorToRGB(ink.Color));
                    break;
                }
        }
    }
}

TColor TImageList::Pixel(int index, int x, int y) const {
    if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    TImageListImpl::Picture& pic = impl_->pictures[static_cast<size_t>(index)];
    if (pic.pixels.empty()) impl_->Draw(pic, width_, height_);
    return pic.pixels[static_cast<size_t>(y) * width_ + x];
}
