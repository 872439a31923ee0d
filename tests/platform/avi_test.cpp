// The AVI reader: frames of every kind it plays, their order and timing, and the clips
// it refuses ("Cannot open AVI") without losing the clip it had.
#include "Avi.h"
#include "SysUtils.h"
#include "TestClips.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds small AVI files in memory, loads them into TAviClip and checks the decoded pixels, the
// frame timing and the refusals. ThreeColours supplies a valid clip that tests use as it is or
// change in one respect before MakeAvi turns it into bytes. Load then gives a clip to seek in and
// read through Px, while Message gives the error text of a refused load. Frames can build on the
// ones before them, so the order of seeks matters in the RLE test.
constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

// Pixels are stored row by row from the top: in a clip 4 wide, (3, 1) is index 1 * 4 + 3 = 7. The
// mask drops the alpha byte so the result compares with 0xRRGGBB constants. The point must lie
// inside the picture.
uint32_t Px(const TAviClip& clip, int x, int y) {
    return clip.Pixels()[static_cast<size_t>(y * clip.Width() + x)] & 0xFFFFFF;
}

// Callers pass temporary strings and seek afterwards, so the clip must not depend on these bytes
// once LoadFromBytes has returned. A refused load leaves through the exception.
TAviClip Load(const std::string& bytes) {
    TAviClip clip;
    clip.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return clip;
}

// A clip that loads when it should be refused yields "(opened)", which then shows up in the failed
// comparison.
std::string Message(const std::string& bytes) {
    try {
        Load(bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(opened)";
}

// Each frame is filled with one palette index, so the colour of a single pixel tells which frame
// is showing.
ClipParts ThreeColours() {
    ClipParts s;
    s.palette = {0, Red, Green, Blue};
    s.frames = {SolidFrame8(4, 2, 1), SolidFrame8(4, 2, 2), SolidFrame8(4, 2, 3)};
    return s;
}

TEST(AviClip, FramesPlayInOrderAndSeekBack) {
    TAviClip clip = Load(MakeAvi(ThreeColours()));
    EXPECT_EQ(clip.Width(), 4);
    EXPECT_EQ(clip.Height(), 2);
    EXPECT_EQ(clip.FrameCount(), 3);
    EXPECT_EQ(clip.FrameInterval(), 100);
    EXPECT_EQ(clip.CurrentFrame(), 0);
    EXPECT_EQ(Px(clip, 3, 1), Red);
    // Jumps over frame 1, then goes back to it, so neither direction may depend on visiting
    // neighbours in turn.
    clip.SeekFrame(2);
    EXPECT_EQ(Px(clip, 0, 0), Blue);
    clip.SeekFrame(1);
    EXPECT_EQ(Px(clip, 2, 1), Green);
    clip.SeekFrame(99);  // clamped to the last frame
    EXPECT_EQ(clip.CurrentFrame(), 2);
    EXPECT_EQ(clip.Pixels()[0] >> 24, 0xFFu) << "pixels are opaque";
}

// The interval is 1000 * scale / rate, rounded and kept within 10 to 10000 ms: 1/15 gives 66.7, so
// 67; 1/1000 gives 1, raised to 10; 100/1 gives 100000, cut to 10000. A scale of 0 must give what
// a scale of 1 would.
TEST(AviClip, FrameTimeFromTheStreamRate) {
    struct Case { uint32_t scale, rate; int ms; } cases[] = {
        {1, 15, 67}, {100, 1000, 100}, {1, 1000, 10}, {1, 100000, 10}, {100, 1, 10000}, {0, 10, 100}};
    for (const Case& c : cases) {
        ClipParts s = ThreeColours();
        s.scale = c.scale;
        s.rate = c.rate;
        EXPECT_EQ(Load(MakeAvi(s)).FrameInterval(), c.ms) << c.scale << "/" << c.rate;
    }
}

// Rows are stored bottom row first; a negative height stores them top row first.
TEST(AviClip, RowOrderAndPixelFormats) {
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        // The names fit the bottom-up cases. In the top-down case bottomLeft is still stored first
        // but appears at the top.
        std::string bottomLeft, topLeft;  // the first pixel of the first and second stored rows
        // Stored bytes run blue, green, red, so 10 20 30 reads as 0x302010. Five-bit channels are
        // widened by repeating their high bits: blue 16 becomes 128 + 4 = 0x84.
        uint32_t bottomColour, topColour;
    } cases[] = {
        {"8 bits", 8, false, "\x01", "\x02", Red, Green},
        {"16 bits 5-5-5", 16, false, Le16(0x7C00), Le16(0x03E0 | 0x0010), Red, 0x00FF84},
        {"24 bits", 24, false, "\x10\x20\x30", std::string("\xFF\0\0", 3), 0x302010, Blue},
        {"32 bits", 32, false, "\x01\x02\x03\x04", std::string("\0\0\xFF\0", 4), 0x030201, Red},
        {"24 bits top-down", 24, true, "\x10\x20\x30", std::string("\xFF\0\0", 3), Blue, 0x302010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int bpp = c.bits / 8;
        // Rows are padded to a multiple of 4 bytes: two 24-bit pixels take 48 bits, (48 + 31) / 32
        // = 2 words, so 8 bytes.
        int stride = (2 * c.bits + 31) / 32 * 4;  // two pixels a row
        std::string row0 = c.bottomLeft + std::string(static_cast<size_t>(stride - bpp), '\0');
        std::string row1 = c.topLeft + std::string(static_cast<size_t>(stride - bpp), '\0');
        ClipParts s;
        s.width = 2;
        s.height = c.topDown ? -2 : 2;
        s.bits = c.bits;
        if (c.bits == 8) s.palette = {0, Red, Green};
        s.frames = {row0 + row1};
        TAviClip clip = Load(MakeAvi(s));
        // The sign of the stored height only selects the row order; the clip reports the positive
        // size.
        EXPECT_EQ(clip.Height(), 2);
        // Stored first: the bottom row, unless top-down.
        EXPECT_EQ(Px(clip, 0, 1), c.bottomColour);
        EXPECT_EQ(Px(clip, 0, 0), c.topColour);
    }
}

TEST(AviClip, Rle8RunsLiteralsDeltasAndDroppedFrames) {
    ClipParts s;
    s.width = 6;
    s.height = 2;
    s.compression = 1;
    s.palette = {White, Red, Green, Blue};
    std::string literal = std::string{'\0', '\3', 1, 2, 3, '\0'};  // three literal bytes, padded
    // Each frame draws over the picture left by the one before, so pixels it skips keep their old
    // colour.
    s.frames = {
        SolidFrameRle(6, 2, 1),
        // bottom row: delta (2, 0), then a run of 2 greens; end of line; top row: literal.
        std::string{'\0', '\2', 2, 0, 2, 2, '\0', '\0'} + literal + std::string{'\0', '\1'},
        "",  // dropped: the frame before again
        // a run past the row's end is cut there and does not spill into the next row
        std::string{char(200), 3, '\0', '\1'},
    };
    TAviClip clip = Load(MakeAvi(s));
    ASSERT_EQ(clip.FrameCount(), 4);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(clip, x, 0), Red);
    clip.SeekFrame(1);
    // The delta skips two pixels, which stay red from frame 0; the run colours columns 2 and 3.
    uint32_t bottom[6] = {Red, Red, Green, Green, Red, Red};
    uint32_t top[6] = {Red, Green, Blue, Red, Red, Red};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Px(clip, x, 1), bottom[x]) << x;
        EXPECT_EQ(Px(clip, x, 0), top[x]) << x;
    }
    clip.SeekFrame(2);
    EXPECT_EQ(Px(clip, 2, 1), Green);
    clip.SeekFrame(3);
    // Of the run of 200 only the 6 pixels of the row are written.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(clip, x, 1), Blue) << x;
    EXPECT_EQ(Px(clip, 1, 0), Green) << "top row untouched";
    // Back to the first frame: decoded again from the start.
    clip.SeekFrame(0);
    EXPECT_EQ(Px(clip, 2, 1), Red);
}

// Bad RLE data stops at its end: cut runs, deltas past the picture, literals past the data.
TEST(AviClip, Rle8HostileDataStaysInsideThePicture) {
    // In order: a delta far outside the 3 x 3 picture, a literal of 250 with two bytes left, a
    // delta without its distances, a lone run count, and 150 line ends for three rows.
    const std::string frames[] = {
        std::string{'\0', '\2', char(255), char(255), 5, 1},
        std::string{'\0', char(250), 1, 2},
        std::string{'\0', '\2'},
        std::string{5},
        std::string(300, '\0'),
    };
    for (const std::string& f : frames) {
        ClipParts s;
        s.width = 3;
        s.height = 3;
        s.compression = 1;
        s.palette = {White, Red};
        s.frames = {f};
        TAviClip clip = Load(MakeAvi(s));
        EXPECT_EQ(clip.Pixels().size(), 9u);
    }
}

// Works on its own copy, so the string passed in can be reused for the next case.
std::string WithByte(std::string s, size_t at, char v) {
    s[at] = v;
    return s;
}

TEST(AviClip, ClipsThatCannotBeOpened) {
    // Starts from a fresh valid clip each time, so changes do not add up across cases.
    auto clipWith = [](auto change) {
        ClipParts s = ThreeColours();
        change(s);
        return MakeAvi(s);
    };
    std::string good = MakeAvi(ThreeColours());
    // The four bytes before "movi" are its list's size, low byte first; changing the last of them
    // to 0x7F makes the size about 2 GB.
    size_t moviAt = good.find("movi");
    struct Case { const char* name; std::string bytes; } cases[] = {
        {"a sound stream", clipWith([](ClipParts& s) { s.audio = true; })},
        {"RLE4", clipWith([](ClipParts& s) { s.compression = 2; s.bits = 4; })},
        {"another codec", clipWith([](ClipParts& s) { s.compression = 0x47504A4D; })},
        {"4 bits uncompressed", clipWith([](ClipParts& s) { s.bits = 4; })},
        {"RLE8 of 24 bits", clipWith([](ClipParts& s) { s.compression = 1; s.bits = 24; })},
        {"zero width", clipWith([](ClipParts& s) { s.width = 0; })},
        {"zero height", clipWith([](ClipParts& s) { s.height = 0; })},
        {"huge frames", clipWith([](ClipParts& s) { s.width = 60000; s.height = 60000; })},
        {"too many pixels", clipWith([](ClipParts& s) { s.width = 4097; s.height = 4096; })},
        {"found by the fuzzer: 8198 x 14851 RLE8", clipWith([](ClipParts& s) {
             // About 121.7 million pixels. Short RLE frames are legal, so the frame length cannot
             // give this clip away; its dimensions must.
             s.compression = 1;
             s.width = 8198;
             s.height = 14851;
         })},
        {"no frames", clipWith([](ClipParts& s) { s.frames.clear(); })},
        {"a frame shorter than the picture", clipWith([](ClipParts& s) { s.frames[1].resize(5); })},
        {"top-down RLE", clipWith([](ClipParts& s) { s.compression = 1; s.height = -2; })},
        {"not RIFF", WithByte(good, 0, 'X')},
        {"not AVI", WithByte(good, 11, 'X')},
        {"RIFF size past the file", WithByte(good, 7, '\x7F')},
        {"movi size past its list", WithByte(good, moviAt - 1, '\x7F')},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"only the RIFF head", good.substr(0, 12)},
        {"empty", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(c.bytes), "Cannot open AVI") << c.name;
}

TEST(AviClip, AFailedLoadKeepsTheClip) {
    TAviClip clip = Load(MakeAvi(ThreeColours()));
    // Leaves the first frame, so the green pixel below proves that the position survives a failed
    // load as well.
    clip.SeekFrame(1);
    std::string bad = "RIFF";
    EXPECT_THROW(clip.LoadFromBytes(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), Exception);
    EXPECT_THROW(clip.LoadFromFile("/nonexistent/clip.avi"), Exception);
    EXPECT_EQ(clip.FrameCount(), 3);
    EXPECT_EQ(Px(clip, 0, 0), Green);
}

TEST(AviClip, LoadsFromAFile) {
    TempDir dir;
    TAviClip clip;
    clip.LoadFromFile(dir.write("clip.avi", MakeAvi(ThreeColours())));
    EXPECT_EQ(clip.FrameCount(), 3);
    // On Linux a folder can be opened for reading and fails only at the read, so that step needs
    // its own check.
    EXPECT_THROW(clip.LoadFromFile(dir.path()), Exception) << "a folder";
}

}  // namespace
