#include "Jpeg.h"

#include "SysUtils.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

const char* const InvalidJpeg = "JPEG image is not valid";
// A progressive file may hold many scans over the same pixels; real files have a few dozen.
constexpr int MaxScans = 1000;

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to the setjmp of the step that called libjpeg. Each step below is a plain function
// whose locals are plain values, so the jump passes over no C++ frame.
struct ErrorManager {
    // Must stay the first member: ErrorExit casts libjpeg's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
    // A cut file is completed with grey by libjpeg; treat it as the error it is.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

// Also runs inside jpeg_start_decompress, which takes in all the scans of a progressive file
// before the first row comes out.
void ProgressMonitor(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
        ErrorExit(cinfo);
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
};

void InitErrors(jpeg_error_mgr* pub) {
    jpeg_std_error(pub);
    pub->error_exit = ErrorExit;
    pub->emit_message = EmitMessage;
    pub->output_message = OutputMessage;
}

bool ReadHeader(Decoder* d, const uint8_t* data, size_t size) {
    // Set anew in each step, because a jump into a function that has already returned is
    // undefined.
    if (setjmp(d->err.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    // jpeg_create_decompress clears the structure and sets up mem, so the monitor and the memory
    // limit can only be set after it.
    d->progress.progress_monitor = ProgressMonitor;
    d->cinfo.progress = &d->progress;
    d->cinfo.mem->max_memory_to_use = static_cast<long>(MaxPictureBytes);
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
    J_COLOR_SPACE cs = d->cinfo.jpeg_color_space;
    // libjpeg does not convert CMYK to RGB, so such files come out raw and CmykToColour finishes
    // them. The other files give bytes B, G, R, A, which a little-endian machine reads as
    // 0xAARRGGBB.
    d->cinfo.out_color_space = (cs == JCS_CMYK || cs == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGRA;
    return true;
}

// Rows go straight into the frame (4 bytes a pixel, the frame's row order), as many at a
// time as the decoder makes at once, so that it needs no row buffer of its own.
bool ReadPixels(Decoder* d, uint8_t* pixels, size_t stride) {
    if (setjmp(d->err.jump)) return false;
    if (!jpeg_start_decompress(&d->cinfo)) return false;
    JSAMPROW rows[16];
    const JDIMENSION most = static_cast<JDIMENSION>(std::clamp(d->cinfo.rec_outbuf_height, 1, 16));
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const JDIMENSION n = std::min(most, d->cinfo.output_height - d->cinfo.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = pixels + stride * (d->cinfo.output_scanline + i);
        if (jpeg_read_scanlines(&d->cinfo, rows, n) == 0) return false;
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

// Four channels as stored by Adobe (inverted CMYK) to colour.
void CmykToColour(TRasterImage& image) {
    for (uint32_t& p : image.Pixels) {
        // C is the first byte in memory and so the lowest of the pixel. In inverted values 255
        // means no ink, hence the product: c = 200 and k = 128 give r = 100.
        uint32_t c = p & 0xFF, m = (p >> 8) & 0xFF, y = (p >> 16) & 0xFF, k = p >> 24;
        uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
        p = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
};

bool Compress(Encoder* e, const TRasterImage* image, int quality, bool progressive, bool grayscale,
              uint8_t* greyRow) {
    if (setjmp(e->err.jump)) return false;
    jpeg_create_compress(&e->cinfo);
    jpeg_mem_dest(&e->cinfo, &e->out, &e->outSize);
    e->cinfo.image_width = static_cast<JDIMENSION>(image->Width);
    e->cinfo.image_height = static_cast<JDIMENSION>(image->Height);
    e->cinfo.input_components = grayscale ? 1 : 4;
    e->cinfo.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    // The defaults depend on in_color_space, which must be set first; quality and progression then
    // change the defaults.
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&e->cinfo);
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        const uint32_t* src = image->Row(static_cast<int>(e->cinfo.next_scanline));
        JSAMPROW row;
        if (grayscale) {
            for (int x = 0; x < image->Width; ++x) {
                uint32_t p = src[x];
                uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // The weights add up to 256, so white stays 255 after the shift.
                greyRow[x] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
            }
            row = greyRow;
        } else {
            row = const_cast<JSAMPROW>(reinterpret_cast<const uint8_t*>(src));
        }
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

}  // namespace

void DecodeJpeg(const uint8_t* data, size_t size, TRasterImage& out) {
    if (!data || size == 0) throw EInvalidGraphic(InvalidJpeg);
    Decoder d{};
    d.cinfo.err = &d.err.pub;
    InitErrors(&d.err.pub);
    struct Destroy {
        Decoder* d;
        ~Destroy() { jpeg_destroy_decompress(&d->cinfo); }
    };
    bool ok = ReadHeader(&d, data, size);
    // Stands before the check, so that a failed header also frees what libjpeg allocated. d began
    // as zeros, which jpeg_destroy_decompress accepts if creation itself failed.
    Destroy guard{&d};
    if (!ok) throw EInvalidGraphic(InvalidJpeg);
    TRasterImage image;
    AllocateRaster(image, d.cinfo.image_width, d.cinfo.image_height, InvalidJpeg);
    bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    if (cmyk && d.cinfo.num_components != 4) throw EInvalidGraphic(InvalidJpeg);
    if (!ReadPixels(&d, reinterpret_cast<uint8_t*>(image.Pixels.data()), static_cast<size_t>(image.Width) * 4) ||
        d.cinfo.output_width != static_cast<JDIMENSION>(image.Width) ||
        d.cinfo.output_height != static_cast<JDIMENSION>(image.Height))
        throw EInvalidGraphic(InvalidJpeg);
    if (cmyk) CmykToColour(image);
    // out changes only here; a failed decode leaves the caller's frame as it was.
    out = std::move(image);
}

std::vector<uint8_t> EncodeJpeg(const TRasterImage& image, int quality, bool progressive, bool grayscale) {
    if (image.Width <= 0 || image.Height <= 0) throw EInvalidGraphic(InvalidJpeg);
    Encoder e{};
    e.cinfo.err = &e.err.pub;
    InitErrors(&e.err.pub);
    // Owned here and not in Compress, where a longjmp would skip the vector's destructor.
    std::vector<uint8_t> grey(grayscale ? static_cast<size_t>(image.Width) : 0);
    bool ok = Compress(&e, &image, quality, progressive, grayscale, grey.data());
    jpeg_destroy_compress(&e.cinfo);
    std::vector<uint8_t> bytes;
    if (ok && e.out) bytes.assign(e.out, e.out + e.outSize);
    std::free(e.out);
    if (!ok) throw EInvalidGraphic(InvalidJpeg);
    return bytes;
}

// ---- TJPEGImage ----

void TJPEGImage::SetCompressionQuality(int q) { quality_ = q < 1 ? 1 : q > 100 ? 100 : q; }

void TJPEGImage::LoadFromBytes(const uint8_t* data, size_t size) {
    TRasterImage image;
    DecodeJpeg(data, size, image);
    TakeRaster(std::move(image), data, size);
}

std::vector<uint8_t> TJPEGImage::Encode() const {
    return EncodeJpeg(Raster(), quality_, progressive_, grayscale_);
}
