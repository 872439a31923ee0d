// Drawing with any coordinates, sizes, pens and brushes that a script can give: the
// canvas never reads or writes outside its bitmap.
#include "Graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Turns the fuzzer's bytes into drawing calls on one small bitmap: a byte picks each operation and
// the bytes after it supply the arguments. Pen and brush settings carry over between operations,
// so a shape is drawn with whatever the earlier ones left. The entry point compares no results, so
// a bad access shows only as a crash or a sanitizer report.
class Input {
public:
    Input(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool More() const { return pos_ < n_; }
    uint8_t Byte() { return pos_ < n_ ? d_[pos_++] : 0; }
    int32_t Int() {
        // Mostly small values near the bitmap, sometimes any 32-bit value.
        const uint8_t kind = Byte();
        // Gives -100 to 155, on both sides of the bitmap's edges; once the input is spent, both
        // bytes read as 0 and the result is -100.
        if (kind < 200) return static_cast<int32_t>(Byte()) - 100;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return static_cast<int32_t>(v);
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    TBitmap b;
    b.SetSize(1 + in.Byte() % 64, 1 + in.Byte() % 48);
    TCanvas& c = b.Canvas();
    TBitmap pattern;
    pattern.SetSize(3, 5);
    // Input is tested only between operations, so one that runs out midway finishes on zero bytes.
    // The cap of 64 bounds the time of a run.
    for (int ops = 0; in.More() && ops < 64; ++ops) {
        const uint8_t op = in.Byte();
        switch (op % 20) {
            // A first byte divisible by 4 takes the width from Int(), negative or huge values
            // included; otherwise a second byte gives 0 to 11.
            case 0: c.Pen().SetWidth(in.Byte() % 4 == 0 ? in.Int() : in.Byte() % 12); break;
            case 1: c.Pen().SetStyle(static_cast<TPenStyle>(in.Byte() % 9)); break;
            case 2: c.Pen().SetMode(static_cast<TPenMode>(in.Byte() % 16)); break;
            case 3: c.Brush().SetStyle(static_cast<TBrushStyle>(in.Byte() % 8)); break;
            case 4: c.Brush().SetBitmap(in.Byte() & 1 ? &pattern : nullptr); break;
            case 5: c.MoveTo(in.Int(), in.Int()); break;
            case 6: c.LineTo(in.Int(), in.Int()); break;
            case 7: c.Rectangle(in.Int(), in.Int(), in.Int(), in.Int()); break;
            case 8: c.Ellipse(in.Int(), in.Int(), in.Int(), in.Int()); break;
            case 9: c.RoundRect(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int()); break;
            case 10: c.Chord(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int()); break;
            case 11: c.Pie(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int()); break;
            case 12: c.Arc(in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int(), in.Int()); break;
            case 13:
            case 14:
            case 15: {
                // Zero to 8 points, so empty and single-point lists are tried too.
                std::vector<TPoint> pts(in.Byte() % 9);
                for (TPoint& p : pts) p = Point(in.Int(), in.Int());
                if (op % 20 == 13) c.Polygon(pts);
                else if (op % 20 == 14) c.Polyline(pts);
                else c.PolyBezier(pts);
                break;
            }
            case 16: c.FillRect(Rect(in.Int(), in.Int(), in.Int(), in.Int())); break;
            case 17: c.FrameRect(Rect(in.Int(), in.Int(), in.Int(), in.Int())); break;
            case 18: c.SetPixel(in.Int(), in.Int(), in.Int()); break;
            case 19: c.StretchDraw(Rect(in.Int(), in.Int(), in.Int(), in.Int()), &pattern); break;
        }
    }
    return 0;
}
