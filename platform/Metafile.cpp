#include "Metafile.h"

#include "MetafileRecords.h"
#include "Pictures.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t EmrHeader = 1;

// The size the bitmap decoder gives a header, or false when it refuses the header's size
// without allocating.
bool DecodedSize(const ByteReader& header, int64_t& width, int64_t& height) {
    if (header.U32(0) == 12) {
        width = header.U16(4);
        height = header.S16(6);
    } else {
        width = header.S32(4);
        height = header.S32(8);
    }
    if (height < 0) height = -height;
    return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide;
}

}  // namespace

void InvalidMetafile() { throw EInvalidGraphic("Metafile image is not valid"); }

void CheckMetaSize(int64_t w, int64_t h) {
    // The picture is drawn at this size: its pixels stay within the picture budget.
    if (w < 0 || h < 0 || w > MaxBitmapSide || h > MaxBitmapSide || w * h * 4 > MaxPictureBytes) InvalidMetafile();
}

MetaRecord& MetaContent::AddText(std::string text) {
    MetaRecord& r = Add(MetaOp::Text);
    r.value = static_cast<uint32_t>(texts.size());
    texts.push_back(std::move(text));
    return r;
}

void MetaContent::AddObject(uint32_t index, const MetaObject& object) {
    if (index >= static_cast<uint32_t>(handles)) return;
    MetaRecord& r = Add(MetaOp::Create);
    r.value = index;
    r.count = static_cast<uint32_t>(objects.size());
    objects.push_back(object);
    objectSlots = std::max<size_t>(objectSlots, size_t(index) + 1);
}

void AddMetaBitmap(MetaContent& c, const int32_t dest[4], ByteReader header, ByteReader bits, int64_t srcX,
                   int64_t srcY, int64_t srcW, int64_t srcH) {
    if (header.Size() < 40 || header.Size() > TMetafile::MaxFileSize || bits.Size() > TMetafile::MaxFileSize) return;
    int64_t width, height;
    if (!DecodedSize(header, width, height)) return;
    if (!PictureSizeFits(width, height, 4, c.claimedBytes)) InvalidMetafile();
    const int64_t bytes = width * height * 4;
    c.claimedBytes += bytes;
    MetaRecord& rec = c.Add(MetaOp::Bitmap);
    std::copy(dest, dest + 4, rec.v);
    rec.value = static_cast<uint32_t>(c.encoded.size());
    c.encoded.push_back(MetaBitmapBytes{header, bits, srcX, srcY, srcW, srcH, bytes});
}

namespace {

// The bitmap as a bitmap file, decoded; null when it does not decode or draws nothing.
std::unique_ptr<MetaBitmap> Decode(const MetaBitmapBytes& e) {
    const size_t headerSize = e.header.Size(), bitsSize = e.bits.Size();
    auto bitmap = std::make_unique<MetaBitmap>();
    {
        std::vector<uint8_t> file(14 + headerSize + bitsSize);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, static_cast<uint32_t>(file.size()));
        put32(10, static_cast<uint32_t>(14 + headerSize));
        std::memcpy(file.data() + 14, e.header.Data(), headerSize);
        if (bitsSize) std::memcpy(file.data() + 14 + headerSize, e.bits.Data(), bitsSize);
        try {
            bitmap->picture.LoadFromBytes(file.data(), file.size());
        } catch (const Exception&) {
            return nullptr;
        }
    }
    const TBitmap& bmp = bitmap->picture;
    const bool bottomUp = e.header.S32(8) > 0;
    const int64_t top = bottomUp ? bmp.Height() - e.srcY - e.srcH : e.srcY;
    const int64_t l = std::clamp<int64_t>(e.srcX, 0, bmp.Width()), t = std::clamp<int64_t>(top, 0, bmp.Height());
    const int64_t r = std::clamp<int64_t>(e.srcX + e.srcW, 0, bmp.Width());
    const int64_t b = std::clamp<int64_t>(top + e.srcH, 0, bmp.Height());
    if (r <= l || b <= t) return nullptr;
    bitmap->source = Rect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
    return bitmap;
}

}  // namespace

void DecodeMetaBitmaps(MetaContent& c) {
    for (const MetaBitmapBytes& e : c.encoded) {
        c.bitmaps.push_back(Decode(e));
        if (c.bitmaps.back()) c.bitmapBytes += e.bytes;
    }
    c.encoded.clear();
    c.encoded.shrink_to_fit();
    std::erase_if(c.list, [&](const MetaRecord& r) { return r.op == MetaOp::Bitmap && !c.bitmaps[r.value]; });
}

int TMetafile::Width() const { return content_ ? static_cast<int>(content_->width) : 0; }
int TMetafile::Height() const { return content_ ? static_cast<int>(content_->height) : 0; }
bool TMetafile::Enhanced() const { return content_ && content_->enhanced; }
int TMetafile::RecordCount() const { return content_ ? content_->records : 0; }
int TMetafile::ObjectSlots() const { return content_ ? static_cast<int>(content_->objectSlots) : 0; }
int64_t TMetafile::BitmapBytes() const { return content_ ? content_->bitmapBytes : 0; }

void TMetafile::LoadFromFile(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(ResolvePath(path), ec);
    if (!ec && size > MaxFileSize) InvalidMetafile();
    TGraphic::LoadFromFile(path);
}

void TMetafile::LoadFromBytes(const uint8_t* data, size_t size) {
    if (size > MaxFileSize || size < 18) InvalidMetafile();
    const ByteReader file(data, size, InvalidMetafile);
    auto content = std::make_shared<MetaContent>();
    if (size >= 88 && file.U32(0) == EmrHeader && file.U32(40) == EmfSignature)
        ReadEmf(file, *content);
    else
        ReadWmf(file, *content);
    DecodeMetaBitmaps(*content);
    content_ = std::move(content);
    Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& dest) const {
    if (!content_ || dest.Width() == 0 || dest.Height() == 0) return;
    PlayMetafile(*content_, canvas, dest);
}

void RegisterMetafileFormats() {
    // One class serves both extensions, because LoadFromBytes tells EMF from WMF by the content
    // and not by the name.
    auto make = [] { return std::unique_ptr<TGraphic>(new TMetafile); };
    TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", make);
    TPicture::RegisterFileFormat("wmf", "Metafiles", make);
}
