// Metafile pictures: enhanced (EMF) and Windows (WMF) metafiles, played through TCanvas.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

struct MetaContent;

// A recorded picture. Loading checks the header and that every record lies inside the
// file (at most MaxRecords of them), reads the records into a list and decodes their
// bitmaps, all of them together within the picture budget; else EInvalidGraphic
// "Metafile image is not valid" and the picture it had stays. Drawing plays the common
// records (lines, figures, text, pens, brushes, fonts, bitmaps, mapping modes, window and
// viewport) into the destination rectangle and skips the others.
class TMetafile : public TGraphic {
public:
    static constexpr size_t MaxFileSize = size_t(64) << 20;
    static constexpr int MaxRecords = 1000000;

    const char* ClassName() const override { return "TMetafile"; }
    // Size at 96 pixels per inch.
    int Width() const override;
    int Height() const override;
    bool Enhanced() const;
    int RecordCount() const;
    // Slots of the object table that drawing uses: up to the largest object index the
    // records create, at most the header's object count.
    int ObjectSlots() const;
    // Bytes of pixels of the decoded embedded bitmaps.
    int64_t BitmapBytes() const;
    // A file larger than MaxFileSize is not read.
    void LoadFromFile(const std::string& path) override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    void Draw(TCanvas& canvas, const TRect& dest) const override;

private:
    std::shared_ptr<const MetaContent> content_;
};

// Registers ".emf" and ".wmf" with the picture registry.
void RegisterMetafileFormats();
