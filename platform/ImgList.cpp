#include "ImgList.h"

#include <algorithm>

// Pictures as rows of colours (0x00BBGGRR), clNone where transparent.
struct TImageListImpl {
    struct Picture {
        std::vector<TColor> pixels;
    };
    std::vector<Picture> pictures;
};

TImageList::TImageList(TComponent* owner) : TComponent(owner), impl_(new TImageListImpl) {}

TImageList::~TImageList() { delete impl_; }

void TImageList::SetWidth(int w) {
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
    TImageListImpl::Picture pic;
    pic.pixels.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), clNone);
    size_t rowCount = rows.size();
    size_t colCount = 0;
    for (const std::string& r : rows) colCount = std::max(colCount, r.size());
    if (rowCount > 0 && colCount > 0) {
        for (int y = 0; y < height_; ++y) {
            const std::string& row = rows[static_cast<size_t>(y) * rowCount / static_cast<size_t>(height_)];
            for (int x = 0; x < width_; ++x) {
                size_t col = static_cast<size_t>(x) * colCount / static_cast<size_t>(width_);
                if (col >= row.size()) continue;
                for (const TPictureInk& ink : inks)
                    if (ink.Key == row[col]) {
                        pic.pixels[static_cast<size_t>(y) * width_ + x] = static_cast<TColor>(ColorToRGB(ink.Color));
                        break;
                    }
            }
        }
    }
    impl_->pictures.push_back(std::move(pic));
    ++version_;
    return Count() - 1;
}

TColor TImageList::Pixel(int index, int x, int y) const {
    if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    return impl_->pictures[static_cast<size_t>(index)].pixels[static_cast<size_t>(y) * width_ + x];
}
