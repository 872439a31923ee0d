// Metafile pictures: enhanced (EMF) and Windows (WMF) metafiles, played through TCanvas.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

// A recorded picture. Loading checks the header and that every record lies inside the
// file (at most MaxRecords of them), else EInvalidGraphic "Metafile image is not valid"
// and the picture it had stays. Drawing plays the common records (lines, figures, text,
// pens, brushes, fonts, bitmaps, mapping modes, window and viewport) into the
// destination rectangle and skips the others.
class TMetafile : public TGraphic {
public:
    static constexpr size_t MaxFileSize = size_t(64) << 20;
    static constexpr int MaxRecords = 1000000;

    const char* ClassName() const override { return "TMetafile"; }
    // Size at 96 pixels per inch.
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Enhanced() const { return enhanced_; }
    int RecordCount() const { return records_; }
    // A file larger than MaxFileSize is not read.
    void LoadFromFile(const std::string& path) override;
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    void Draw(TCanvas& canvas, const TRect& dest) const override;

    // Reference frame of the records: EMF device pixels, or WMF logical units.
    struct Frame {
        double left = 0, top = 0, width = 1, height = 1;
        double pixelsPerMmX = 96 / 25.4, pixelsPerMmY = 96 / 25.4;
        int windowLeft = 0, windowTop = 0, windowWidth = 1, windowHeight = 1;  // WMF
        int handles = 0;
    };

private:
    std::vector<uint8_t> data_;
    bool enhanced_ = false;
    int width_ = 0;
    int height_ = 0;
    int records_ = 0;
    size_t first_ = 0;  // offset of the first record after the header(s)
    Frame frame_;
};

// Registers ".emf" and ".wmf" with the picture registry.
void RegisterMetafileFormats();
