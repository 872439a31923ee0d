// Canvas commands on the host window: words and operands, field readers, settings,
// drawing, surfaces, zoom, loading and saving.
#include "ExtCtrls.h"
#include "Forms.h"
#include "HostWindowTest.h"
#include "Jpeg.h"
#include "Pictures.h"
#include "Png.h"
#include "SysUtils.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "xcanvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Canvas : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        host_->SetBounds(0, 0, 300, 200);
    }
    void Run(const std::string& command) { CanvasExecute(host_, command); }
    std::string ErrorOf(const std::string& command) {
        return ErrorMessageOf([&] { Run(command); });
    }
    TCanvas& Surface() { return GetCurrentCanvas()->Canvas(); }
    uint32_t PixelAt(int x, int y) { return static_cast<uint32_t>(Surface().Pixel(x, y)) & 0xFFFFFF; }
};

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;

// Runs a file-system test inside a scratch folder, so that relative names land there.
class InFolder {
public:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. The old folder is read in the initialiser, before the change.
    InFolder() : old_(GetCurrentDir()) { EXPECT_EQ(::chdir(dir_.path().c_str()), 0); }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time dir_ goes.
    ~InFolder() { EXPECT_EQ(::chdir(old_.c_str()), 0); }
    const std::string& path() const { return dir_.path(); }
    bool Exists(const std::string& name) const { return FileExists(dir_.path() + "/" + name); }
    void Write(const std::string& name, const std::string& content) const { dir_.write(name, content); }

private:
    TempDir dir_;
    std::string old_;
};

TEST_F(Canvas, WordsAndOperands) {
    Run("new workspace;");
    struct Case {
        const char* command;
        const char* args;  // CanvasArgs afterwards ("-" when the command must not reach a drawing word)
    };
    const Case cases[] = {
        {"new ellipse (10,10,50,50);", "10,10,50,50"},
        {"NEW ellipse (11,10,50,50);", "11,10,50,50"},
        {"New Ellipse (12,10,50,50);", "12,10,50,50"},
        {"create rect (1,2,3,4);", "1,2,3,4"},
        {"novy elipsa (2,2,3,4);", "2,2,3,4"},
        {"new ellipse(10,10,50,50);", "0,10,50,50"},  // the first digit is taken for the bracket
        {"new line(1,1,2,2);", "-"},                  // "line " needs its blank
        {" new ellipse (9,9,9,9);", "-"},             // a leading blank matches no word
        {"newt ellipse (9,9,9,9);", "-"},             // operand " ellipse ..." starts with a blank
        {"new penpos (1,2);", "1,2"},
        {"new penpos;", ""},
        {"novy obd\xE9ln\xEDk (1,1,5,5);", "1,1,5,5"},
        {"novy Obd\xE9ln\xEDk (2,1,5,5);", "2,1,5,5"},
        {"novy OBD\xC9LN\xCDK (3,1,5,5);", "-"},  // non-ASCII letters are not lower-cased
        {"kresli nothing;", "-"},
        {"ne", "-"},                   // shorter than every word
        {"new", "-"},                  // the word alone: an empty drawing command
        {"new penpos (7)", ""},        // no final character: the last one is dropped all the same
        {"new penpos (an argument text far longer than any short string);",
         "an argument text far longer than any short string"},
        {"new penpos (1);", "1"},      // a short operand after a long one keeps nothing of it
        {"NOVY obd\xE9ln\xEDk (4,1,5,5);", "4,1,5,5"},
        {"novy \xE8\xE1ra_do (5,6);", "5,6"},
        {"novy \xC8\xE1ra (1,1,2,2);", "-"},
    };
    for (const Case& c : cases) {
        Run("new penpos (marker);");
        Run(c.command);
        EXPECT_EQ(GetCanvasArgs(), std::string(c.args) == "-" ? "marker" : c.args) << c.command;
    }
}

TEST_F(Canvas, DrawingWaitsForASurface) {
    Run("new ellipse (10,10,50,50);");
    Run("new pixel (1,1,255);");
    // Without a surface the drawing words do not even store their arguments; compare the marker
    // test above, which makes a workspace first.
    EXPECT_EQ(GetCanvasArgs(), "");
    EXPECT_EQ(GetCurrentCanvas(), nullptr);
    Run("use testpaintcanvasimg;");  // nothing to draw on yet
    Run("new workspace;");
    TImage* image = GetCurrentCanvas();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Name(), "CanvasWorkspace");
    EXPECT_TRUE(image->Stretch());
    EXPECT_EQ(image->Align(), alClient);
    EXPECT_EQ(image->Parent(), host_);
    EXPECT_EQ(image->Owner(), host_);
    EXPECT_TRUE(GetCanvasReady());
    EXPECT_EQ(PixelAt(1, 1), White);  // the earlier pixel was not drawn later either
}

// Each kind of surface has one fixed component name, so a second one fails on the duplicate name
// within the owner. In the last literal the string is split after \xED because d and a are hex
// digits and would otherwise be read as part of the escape.
TEST_F(Canvas, SecondSurfaceOfAKindAndTheWidget) {
    Run("new workspace;");
    EXPECT_EQ(ErrorOf("new workspace;"), "A component named CanvasWorkspace already exists");
    Run("new widget;");
    TImage* widget = GetCurrentCanvas();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->Name(), "CanvasWidget");
    EXPECT_TRUE(widget->Transparent());
    EXPECT_NE(widget->OnMouseDown, nullptr);
    // The Czech word makes the same surface.
    EXPECT_EQ(ErrorOf("novy p\xF8\xED" "davek;"), "A component named CanvasWidget already exists");
}

TEST_F(Canvas, FieldReaders) {
    Run("new workspace;");
    struct Case {
        const char* command;
        const char* error;  // "" when it draws
    };
    // The error quotes the field that failed. A blank before a number is accepted and one after it
    // is not. Three values for an ellipse or seven for a chord are too few, and then the whole
    // argument text is quoted.
    const Case cases[] = {
        {"new ellipse (5);", ""},  // every field is the whole text
        {"new ellipse (10, 20, 30, 40);", ""},
        {"new ellipse (1,2,3);", "'1,2,3' is not a valid integer value"},
        {"new ellipse (10 ,20,30,40);", "'10 ' is not a valid integer value"},
        {"new ellipse (,1,2,3);", "'' is not a valid integer value"},
        {"new pixel (1,1,$w);", "'$w' is not a valid integer value"},
        {"new chord (1,2,3,4,5,6,7);", "'1,2,3,4,5,6,7' is not a valid integer value"},
        {"new polygon (1,2,x);", "'x' is not a valid integer value"},
    };
    // ErrorOf gives "(no error)" when nothing was raised, so the empty string of the table is
    // translated to that before comparing.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.command), std::string(c.error).empty() ? "(no error)" : c.error) << c.command;
}

TEST_F(Canvas, PointLists) {
    Run("new workspace;");
    Run("new polyline (10,20,30,40);");
    // There is one point per value, not per pair: four values give four points. After the first
    // two, each step replaces one coordinate, from (10,20) to (30,20) and then to (30,40).
    const std::vector<TPoint> expected = {{10, 20}, {10, 20}, {30, 20}, {30, 40}};
    EXPECT_EQ(GetCanvasPoints(), expected);
    Run("new polygon (7);");
    EXPECT_EQ(GetCanvasPoints(), std::vector<TPoint>({{7, 0}}));
    // The wrong number of points for curves draws nothing.
    Run("new polybezier (1,1,50,50,60,60);");
    // Six values give six points, while a chain of cubic curves takes 4, 7, 10 and so on. The list
    // is still kept although nothing is drawn.
    EXPECT_EQ(GetCanvasPoints().size(), 6u);
    EXPECT_EQ(PixelAt(10, 1), White);
}

TEST_F(Canvas, FiguresLandOnTheirPixels) {
    Run("new workspace;");
    Run("new pixel (10,10,255);");
    Run("new pixel (11,10,$FF0000);");
    // Compared as full colours, without the mask of PixelAt. Decimal 255 fills the low byte, which
    // is red; the "$" marks hexadecimal, and $FF0000 is blue.
    EXPECT_EQ(Surface().Pixel(10, 10), TColor(0x0000FF));
    EXPECT_EQ(Surface().Pixel(11, 10), TColor(0xFF0000));

    Run("new rect (20,20,30,40);");  // corner and size: 20..49 x 20..59
    EXPECT_EQ(PixelAt(20, 20), Black);
    EXPECT_EQ(PixelAt(49, 59), Black);
    // The right and bottom edges are exclusive: 20 + 30 = 50 and 20 + 40 = 60 are the first column
    // and row outside.
    EXPECT_EQ(PixelAt(50, 60), White);
    EXPECT_EQ(PixelAt(30, 30), White);  // filled with the white brush

    Run("new lineangle (150,100,50,-30);");  // 50 pixels to the left, the end pixel left out
    EXPECT_EQ(PixelAt(150, 100), Black);
    EXPECT_EQ(PixelAt(101, 100), Black);
    EXPECT_EQ(PixelAt(100, 100), White);
    EXPECT_EQ(Surface().PenPos(), Point(100, 100));

    // Angle 0 does not follow an axis: the end lies 7 pixels left of the start and 50 below it.
    // The pen position is checked because it holds the exact end point.
    Run("new lineangle (100,150,50,0);");
    EXPECT_EQ(Surface().PenPos(), Point(93, 200));

    Run("new horiz (10,150,5);");
    EXPECT_EQ(Surface().PenPos(), Point(15, 150));
    Run("new vert (10,150,5);");
    EXPECT_EQ(Surface().PenPos(), Point(10, 155));
    Run("new diagonal (10,150,5);");
    EXPECT_EQ(Surface().PenPos(), Point(15, 155));
    Run("new moveto (3,4);");
    // Unlike moveto, penpos stores its arguments without moving the pen, which therefore stays at
    // (3,4).
    Run("new penpos (1,2);");
    EXPECT_EQ(Surface().PenPos(), Point(3, 4));
    Run("new text (5,5,'Hi');");
    // The expected end is computed from TextWidth, so the check holds whatever font the machine
    // supplies.
    EXPECT_EQ(Surface().PenPos(), Point(5 + Surface().TextWidth("Hi"), 5));
    // A line whose end cannot be read leaves the pen moved and draws nothing.
    EXPECT_EQ(ErrorOf("new line (60,60,x,1);"), "'x' is not a valid integer value");
    EXPECT_EQ(Surface().PenPos(), Point(60, 60));
}

TEST_F(Canvas, HostileNumbersStayInRange) {
    Run("new workspace;");
    // The values aim at the arithmetic behind each figure: corner plus size exceeds 32 bits when
    // both are 2147483647, and -2147483648 has no positive counterpart. The zoom factors give
    // sizes that no integer holds, or negative ones.
    const char* commands[] = {
        "new rect (2147483647,2147483647,2147483647,2147483647);",
        "new rect (-2147483648,-2147483648,-2147483648,-2147483648);",
        "new ellipse (-2147483648,-2147483648,2147483647,2147483647);",
        "new diagonal (2147483647,2147483647,2147483647);",
        "new lineangle (0,0,2147483647,7);",
        "new text (2147483647,0,'x');",
        "set pen.width=2147483647;",
        "set font.size=2147483647;",
        "new line (0,0,100000,100000);",
        "zoom 1e300;",
        "zoom -5;",
    };
    for (const char* c : commands) EXPECT_EQ(ErrorOf(c), "(no error)") << c;
    // Checked after both zooms, so neither the huge factor nor the negative one may leave the
    // window wider than this limit.
    EXPECT_LE(host_->Width(), 16384);
}

TEST_F(Canvas, Settings) {
    // The steps build on each other: a setting that must be ignored is proved by the value of the
    // step before it, such as width 4 surviving both "pen.width = 9" and -3.
    Run("new workspace;");
    TCanvas& c = Surface();
    Run("set pen.width=3;");
    EXPECT_EQ(c.Pen().Width(), 3);
    Run("nastav PEN.WIDTH=4;");
    EXPECT_EQ(c.Pen().Width(), 4);
    Run("set pen.width = 9;");  // the key holds a blank: no row
    Run("set pen.width=-3;");   // negative widths are ignored
    EXPECT_EQ(c.Pen().Width(), 4);
    Run("set pen.style=DASH;");
    EXPECT_EQ(c.Pen().Style(), psDash);
    // A style without a value matches no style and changes nothing, whereas a width without a
    // value raises an error further down, because it is read as a number.
    Run("set pen.style;");
    EXPECT_EQ(c.Pen().Style(), psDash);
    Run("set pen.mode=masknotpen;");
    EXPECT_EQ(c.Pen().Mode(), pmMaskPenNot);
    Run("set pen.color=$FF0000;");
    EXPECT_EQ(c.Pen().Color(), TColor(0xFF0000));
    Run("set font.color.i=255;");
    EXPECT_EQ(c.Font().Color(), TColor(0x0000FF));
    Run("set font.size=12;");
    EXPECT_EQ(c.Font().Size(), 12);
    Run("set brush.color=255;");  // only "brush.color.i" sets the brush colour
    EXPECT_EQ(c.Brush().Color(), clWhite);
    // The clear style is set first so that the next step shows a side effect: setting the colour
    // also makes the brush solid again.
    Run("set brush.style=clear;");
    Run("set brush.color.i=255;");
    EXPECT_EQ(c.Brush().Color(), TColor(0x0000FF));
    EXPECT_EQ(c.Brush().Style(), bsSolid);
    Run("set brush.style=diagcross;");
    EXPECT_EQ(c.Brush().Style(), bsDiagCross);
    EXPECT_EQ(ErrorOf("set pen.width;"), "'' is not a valid integer value");
    EXPECT_EQ(ErrorOf("set pen.color=$w;"), "'$w' is not a valid integer value");
    Run("settings x;");  // "set" with the operand "ings x": no row
}

TEST_F(Canvas, BrushPatternFromTheObjectPath) {
    InFolder folder;
    TBitmap pattern;
    pattern.SetSize(8, 8);
    pattern.Canvas().SetPixel(0, 0, clRed);
    pattern.SaveToFile(folder.path() + "/p.bmp");
    Run("new workspace;");
    // A missing pattern file is passed over without an error and leaves the brush without a
    // bitmap. A file that exists but cannot be decoded raises one, as the last check shows.
    Run("set brush.image=missing.bmp;");
    EXPECT_EQ(Surface().Brush().Bitmap(), nullptr);
    Run("set brush.image=p.bmp;");
    ASSERT_NE(Surface().Brush().Bitmap(), nullptr);
    folder.path();
    // The stream is a temporary, so the content is flushed and the file closed at the end of this
    // statement, before the command reads it.
    std::ofstream(folder.path() + "/bad.bmp") << "not a bitmap";
    EXPECT_EQ(ErrorOf("set brush.image=bad.bmp;"), "Bitmap image is not valid");
}

TEST_F(Canvas, SelectAndZoom) {
    // The host owns both components, so the test does not delete them.
    auto* image = new TImage(host_);
    image->SetName("Image1");
    auto* panel = new TPanel(host_);
    panel->SetName("Panel1");
    // The component is looked up by the first word alone and without regard to case: "image1
    // extra" finds Image1.
    Run("workspace image1 extra;");
    EXPECT_EQ(GetCurrentCanvas(), image);
    EXPECT_TRUE(GetCanvasReady());
    Run("prostor nothing;");
    // An unknown name clears the current surface but leaves the ready flag set, so later commands
    // have to cope with being ready and having no surface.
    EXPECT_EQ(GetCurrentCanvas(), nullptr);
    EXPECT_TRUE(GetCanvasReady());
    Run("new ellipse (1,1,5,5);");  // no surface: nothing is drawn, nothing breaks
    EXPECT_EQ(ErrorOf("workspace Panel1;"), "Invalid class typecast");

    Run("zoom 2;");
    EXPECT_EQ(host_->Width(), 600);
    EXPECT_EQ(host_->Height(), 400);
    // Odd sizes show how halves are treated: 150.5 becomes 150 and 100.5 becomes 100, where
    // rounding halves up would give 151 and 101.
    host_->SetBounds(0, 0, 301, 201);
    Run("zoom 0.5;");
    EXPECT_EQ(host_->Width(), 150);
    EXPECT_EQ(host_->Height(), 100);
    EXPECT_EQ(ErrorOf("zoom x;"), "'x' is not a valid floating point value");
}

TEST_F(Canvas, TestDrawing) {
    Run("use TestPaintCanvas;");
    EXPECT_EQ(host_->OnPaint, &TestPaint);
    // Cleared so that the next command would be seen if it set the handler. Here the whole operand
    // has to match, unlike "workspace", which ignores what follows the first word.
    host_->OnPaint = nullptr;
    Run("use testpaintcanvas now;");
    EXPECT_EQ(host_->OnPaint, nullptr);
    Run("new workspace;");
    Run("vem_z testpaintcanvasimg;");
    EXPECT_EQ(Surface().Pen().Width(), 10);
    EXPECT_EQ(PixelAt(125, 1), Black);  // the top of the wide outline
}

TEST_F(Canvas, ADestroyedSurfaceIsNoLongerUsed) {
    Run("new workspace;");
    // Deleted behind the back of the canvas code, which must notice it by itself: the current
    // surface has to read as null, not as a dangling pointer.
    delete GetCurrentCanvas();
    EXPECT_EQ(GetCurrentCanvas(), nullptr);
    Run("new ellipse (1,1,5,5);");
    Run("set pen.width=3;");
    // Values are read before the surface is needed, so a bad number is reported even when there is
    // nothing to apply it to.
    EXPECT_EQ(ErrorOf("set pen.width=x;"), "'x' is not a valid integer value");
    EXPECT_EQ(ErrorOf("new pixel (1,1,q);"), "'q' is not a valid integer value");
    InFolder folder;
    Run("out shot;");
    EXPECT_FALSE(folder.Exists("shot.bmp"));
}

TEST_F(Canvas, SaveForms) {
    InFolder folder;
    Run("new workspace;");
    // Gives the surface a picture to save and a red corner pixel to recognise in the files.
    Run("new pixel (0,0,255);");
    // Without a format word the picture is saved as a bitmap and ".bmp" is added. An upper-case
    // format word selects the format and its extension; "shot.png", which already has one, does
    // not get a second. The rest of the operand is the name, blanks included.
    Run("out shot;");
    Run("output PNG shot.png;");
    Run("outputfrom JPEG my shot;");
    Run("vystup GIF anim;");
    Run("out png shot;");  // lower case: a bitmap name
    // "$" names the component to save, and the file name after it is used exactly as given.
    Run("out $CanvasWorkspace copy.any;");
    for (const char* name : {"shot.bmp", "shot.png", "my shot.jpg", "anim.gif", "png shot.bmp", "copy.any"})
        EXPECT_TRUE(folder.Exists(name)) << name;

    TBitmap bmp;
    bmp.LoadFromFile(folder.path() + "/shot.bmp");
    EXPECT_EQ(bmp.Width(), GetCurrentCanvas()->Width());
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), TColor(0x0000FF));
    EXPECT_EQ(FileBytes(folder.path() + "/copy.any"), FileBytes(folder.path() + "/shot.bmp"));  // "$": its own format

    TPNGObject png;
    png.LoadFromFile(folder.path() + "/shot.png");
    EXPECT_EQ(png.Width(), bmp.Width());
    // Scan lines hold alpha, red, green and blue from the top byte down, the reverse colour order
    // of TColor, where the same red is 0x0000FF.
    EXPECT_EQ(png.Bitmap().ScanLine(0)[0], 0xFFFF0000u);  // opaque red
}

TEST_F(Canvas, SavingKeepsTheShownPicture) {
    InFolder folder;
    TBitmap pixels;
    pixels.SetSize(4, 3);
    pixels.Canvas().SetPixel(0, 0, clRed);
    TJPEGImage jpeg;
    jpeg.Assign(pixels);
    jpeg.SaveToFile(folder.path() + "/photo.jpg");

    auto* image = new TImage(host_);
    image->SetName("Image1");
    image->Picture().LoadFromFile(folder.path() + "/photo.jpg");
    Run("workspace Image1;");
    // The surface shows a JPEG, and a canvas exists only for a bitmap, so drawing fails. Saving as
    // PNG must work all the same, without turning the shown picture into a bitmap on the way; the
    // cast below checks that.
    EXPECT_EQ(ErrorOf("new ellipse (1,1,2,2);"), "Can only modify an image if it contains a bitmap");
    Run("out PNG copy;");
    EXPECT_NE(dynamic_cast<TJPEGImage*>(image->Picture().Graphic()), nullptr);
    TPNGObject png;
    png.LoadFromFile(folder.path() + "/copy.png");
    EXPECT_EQ(png.Width(), 4);
    EXPECT_EQ(png.Height(), 3);

    // A surface that was never drawn on holds no picture: nothing is written in its place.
    Run("new widget;");
    EXPECT_NE(ErrorOf("out JPEG empty;"), "(no error)");
    EXPECT_FALSE(folder.Exists("empty.jpg"));
}

TEST_F(Canvas, AFailedSaveKeepsTheOldFile) {
    InFolder folder;
    Run("new workspace;");
    Run("new pixel (0,0,255);");
    // Longer than the 100 byte limit and unlike any picture data, so a truncated or partly
    // overwritten file cannot compare equal.
    const std::string old(5000, 'o');
    for (const char* name : {"shot.bmp", "shot.png"}) std::ofstream(folder.path() + "/" + name, std::ios::binary) << old;
    ::chmod((folder.path() + "/shot.bmp").c_str(), 0640);

    // Writes stop after 100 bytes, as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when the limit is passed. With the signal ignored, the
    // write fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
    // again afterwards.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The messages are only collected here and checked once the limit is back, because a failing
    // check could itself write to a file under the limit.
    const std::string bmpError = ErrorOf("out shot;");
    const std::string pngError = ErrorOf("out PNG shot;");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(bmpError, "(no error)");
    EXPECT_NE(pngError, "(no error)");
    // Compared inside EXPECT_TRUE so that a failure does not print 5000 bytes of content.
    EXPECT_TRUE(FileBytes(folder.path() + "/shot.bmp") == old);
    EXPECT_TRUE(FileBytes(folder.path() + "/shot.png") == old);
    // Nothing is left beside the files.
    int entries = 0;
    // Counts the entries apart from "." and "..": a name counts if it does not begin with a dot or
    // is longer than two characters, so hidden leftovers such as ".tmp" are included.
    if (DIR* d = ::opendir(folder.path().c_str())) {
        while (dirent* e = ::readdir(d)) entries += e->d_name[0] != '.' || std::string(e->d_name).size() > 2;
        ::closedir(d);
    }
    EXPECT_EQ(entries, 2);

    // With the limit lifted the same save must succeed, replacing the content but keeping the
    // permission bits set above.
    Run("out shot;");
    struct stat st {};
    ASSERT_EQ(::stat((folder.path() + "/shot.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(FileBytes(folder.path() + "/shot.bmp") == old);
}

TEST_F(Canvas, LoadForms) {
    InFolder folder;
    TBitmap pixels;
    pixels.SetSize(40, 30);
    pixels.Canvas().SetPixel(2, 2, clBlue);
    pixels.SaveToFile(folder.path() + "/photo.bmp");
    TPNGObject png;
    png.Assign(pixels);
    png.SaveToFile(folder.path() + "/logo.png");

    Run("new workspace;");
    host_->SetBounds(0, 0, 300, 200);
    // Without a format word a missing file raises no error, and the surface is transparent
    // afterwards. With a format word, as in the JPEG and GIF cases below, it does raise one.
    Run("in missing;");
    EXPECT_TRUE(GetCurrentCanvas()->Transparent());
    Run("in photo;");
    EXPECT_EQ(PixelAt(2, 2), 0xFF0000u);
    // Only the start of the message is compared (found at position 0), which leaves the text after
    // it open.
    EXPECT_EQ(ErrorOf("in JPEG photo;").find("Cannot open file \"photo.jpg\"."), 0u);
    Run("vstup PNG logo;");
    EXPECT_EQ(ErrorOf("input GIF nothing;").find("Cannot open file \"nothing.gif\"."), 0u);
    std::ofstream(folder.path() + "/bad.bmp") << "not a bitmap";
    EXPECT_EQ(ErrorOf("in bad.bmp;"), "Bitmap image is not valid");
}

// Processes messages until done() holds, at most five seconds.
template <class F>
bool ProcessUntil(F&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the clock, so one that already holds returns true without
    // processing any message.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application->ProcessMessages();
    }
    return true;
}

// An animated GIF loaded onto a surface goes on painting its frames onto the surface's
// bitmap in the message loop; the playing ends with the surface.
TEST_F(Canvas, AnAnimatedGifPlaysOnTheSurface) {
    InFolder folder;
    // The frame colours have alpha and red at the top: red first, then blue. PixelAt gives them in
    // the opposite order.
    const std::vector<uint8_t> gif = TwoFrameGif(4, 4, 0xFFFF0000u, 0xFF0000FFu, 1);
    folder.Write("anim.gif", std::string(gif.begin(), gif.end()));
    Run("new workspace;");
    Run("in GIF anim;");
    EXPECT_EQ(PixelAt(1, 1), 0x0000FFu);  // red
    EXPECT_EQ(PixelAt(6, 6), White);      // the surface's bitmap outside the picture
    // Red is already on the surface before the window is shown. Waiting for blue and then for red
    // again proves both that the frames advance and that the animation starts over.
    host_->Show();
    EXPECT_TRUE(ProcessUntil([&] { return PixelAt(1, 1) == 0xFF0000u; }));  // blue
    EXPECT_TRUE(ProcessUntil([&] { return PixelAt(1, 1) == 0x0000FFu; }));  // red again
    delete GetCurrentCanvas();
    // A frame step still pending in the queue must not reach the deleted surface; this turn of the
    // loop gives it the chance to.
    Application->ProcessMessages();
}

// The handlers are plain functions without an object, so their counts live in globals, and the
// tests reset them.
int PaintCount = 0;
void CountPaint(TComponent*) { ++PaintCount; }
int ErrorCount = 0;
void CountError(TComponent*, const std::exception&) { ++ErrorCount; }

// Drawing only invalidates: a thousand commands on a see-through surface repaint the window
// at most twice, in the next turns of the message loop.
TEST_F(Canvas, RepaintsAreCoalesced) {
    Run("new widget;");
    host_->OnPaint = CountPaint;
    host_->Show();
    // Lets the first paint of the newly shown window happen and drains the queue, so that the
    // count restarted below covers the drawing commands alone.
    ProcessUntil([] { return PaintCount > 0; });
    Application->ProcessMessages();
    PaintCount = 0;
    for (int i = 0; i < 1000; ++i) Run("new ellipse (" + std::to_string(i % 200) + ",10,50,50);");
    // No message was processed during the loop, so any count here would mean that a command
    // painted directly.
    EXPECT_EQ(PaintCount, 0);
    EXPECT_TRUE(ProcessUntil([] { return PaintCount > 0; }));
    Application->ProcessMessages();
    EXPECT_LE(PaintCount, 2);
    host_->OnPaint = nullptr;
    PaintCount = 0;
}

// The test drawing as the window's paint handler on a surface that shows a JPEG: the error
// is reported once, and later repaints draw nothing and report nothing.
TEST_F(Canvas, AFailingPaintHandlerIsReportedOnce) {
    auto* image = new TImage(host_);
    image->SetName("Photo");
    image->SetParent(host_);
    auto jpeg = std::make_unique<TJPEGImage>();
    // The surface gets an 8 x 8 green JPEG, which has no canvas to draw on, so the test drawing
    // fails when the window paints.
    jpeg->Assign(*BitmapOfRaster(FilledRaster(8, 8, 0xFF00FF00u)));
    image->Picture().SetGraphic(std::move(jpeg));
    Run("workspace Photo;");
    Run("use testpaintcanvas;");
    ErrorCount = 0;
    Application->OnException = CountError;
    host_->Show();
    EXPECT_TRUE(ProcessUntil([] { return ErrorCount > 0; }));
    // Each round forces a repaint; a handler still active after its first failure would raise the
    // count to as much as 6.
    for (int i = 0; i < 5; ++i) {
        host_->Invalidate();
        Application->ProcessMessages();
    }
    EXPECT_EQ(ErrorCount, 1);
    // The application object is shared between tests, so its handler is removed here.
    Application->OnException = nullptr;
    host_->OnPaint = nullptr;
    ErrorCount = 0;
}

}  // namespace
