// The image kind built on the host window as a normal run builds it: picture rows, the
// file look-up, errors, and the event setter that keeps the case of its values.
#include "Buttons.h"
#include "Compilator.h"
#include "Compilator11.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Gif.h"
#include "HostWindowTest.h"
#include "Jpeg.h"
#include "ModalBoxes.h"
#include "Png.h"
#include "SysUtils.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "WidgetFrame.h"
#include "XEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Builds image and speed button widgets from script lines and checks the loaded picture, the size,
// the bound handlers and the errors. Each build puts the member lines into a complete script, runs
// it and fetches the widget back from the host window by name. Picture files are written to a
// temporary folder that is also the current directory, so bare file names resolve there; Bytes
// turns encoder output into the string such a write takes. The current directory and the object
// path belong to the whole process, so the fixture restores them. Widgets share the name Image1,
// so tests delete one before building the next.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class ImageWidget : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);
        HostWindowTest::TearDown();
    }
    // A widget of the kind named Image1 with the given member lines.
    TComponent* BuildKind(const std::string& kind, const TLineArray& members, const TLineArray& vars = {}) {
        TLineArray all = {"BEGIN VAR"};
        all.insert(all.end(), vars.begin(), vars.end());
        all.insert(all.end(), {"END VAR", "BEGIN ITEMS", "create form [Form1];", "create " + kind + " [Image1];",
                               "END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START", "property title=W;", "OBJFORM1 END",
                               "OBJIMAGE1 START"});
        all.insert(all.end(), members.begin(), members.end());
        all.insert(all.end(), {"OBJIMAGE1 END", "END OBJECTS", "BEGIN CODE", "END CODE"});
        RunNativeCode(all);
        return host_->FindComponent("Image1");
    }
    TImage* Build(const TLineArray& members, const TLineArray& vars = {}) {
        return dynamic_cast<TImage*>(BuildKind("image", members, vars));
    }
    // The error the build raises; the image it left behind is removed.
    std::string ErrorOf(const TLineArray& members) {
        std::string text;
        try {
            Build(members);
        } catch (const Exception& e) {
            text = e.Message();
        }
        delete host_->FindComponent("Image1");
        return text;
    }
    void WritePicture(const std::string& relative, int w, int h, uint32_t colour) {
        std::string path = dir_.path() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        BitmapOfRaster(FilledRaster(w, h, colour))->SaveToFile(path);
    }
    TempDir dir_;
    std::filesystem::path cwd_;
};

}  // namespace

TEST_F(ImageWidget, ANewImageIsEmptyAndPlain) {
    // The line sets no property and binds no known action, so what is checked below are the
    // defaults.
    TImage* image = Build({"event onclick=x;"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 105);
    EXPECT_EQ(image->Height(), 105);
    EXPECT_EQ(image->Picture().Graphic(), nullptr);
    EXPECT_FALSE(image->Stretch() || image->Center() || image->Transparent() || image->AutoSize());
    EXPECT_EQ(image->Parent(), nullptr) << "event lines do not run the parent step";
}

TEST_F(ImageWidget, PictureRows) {
    // Larger than the default 105 by 105, so that automatic sizing shows.
    WritePicture("big.bmp", 400, 300, 0xFF112233u);
    dir_.write("photo.JPG", Bytes(EncodeJpeg(FilledRaster(8, 8, 0xFFFF0000u), 90, false, false)));
    dir_.write("anim.gif", Bytes(EncodeGif(FilledRaster(8, 8, 0xFFFF0000u), clNone)));
    // A null cls means that no picture is expected.
    struct Case { TLineArray lines; const char* cls; int w, h; };
    // Automatic sizing works whether it is set before or after the picture. A missing file raises
    // no error and leaves an earlier picture in place. The graphic class follows the kind of file,
    // and the size stays at 105 unless automatic sizing is on.
    const Case cases[] = {
        {{"property autosize=true;", "property image=big.bmp;"}, "TBitmap", 400, 300},
        {{"property image=big.bmp;", "property autosize=yes;"}, "TBitmap", 400, 300},
        {{"property image=BIG.BMP;"}, "TBitmap", 105, 105},  // the file name in other letter case
        {{"property image=\"big.bmp\";"}, "TBitmap", 105, 105},
        {{"property image=$pic;"}, "TBitmap", 105, 105},
        {{"property image=photo.JPG;"}, "TJPEGImage", 105, 105},
        {{"property image=anim.gif;"}, "TGIFImage", 105, 105},
        {{"property image=missing.bmp;"}, nullptr, 105, 105},
        {{"property image=big.bmp;", "property image=missing.bmp;"}, "TBitmap", 105, 105},
    };
    for (const Case& c : cases) {
        TImage* image = Build(c.lines, {"var pic=big.bmp;"});
        ASSERT_NE(image, nullptr);
        TGraphic* g = image->Picture().Graphic();
        if (c.cls) {
            ASSERT_NE(g, nullptr) << c.lines[0];
            EXPECT_STREQ(g->ClassName(), c.cls) << c.lines[0];
        } else {
            EXPECT_EQ(g, nullptr) << c.lines[0];
        }
        EXPECT_EQ(image->Width(), c.w) << c.lines[0];
        EXPECT_EQ(image->Height(), c.h) << c.lines[0];
        EXPECT_EQ(image->Parent(), host_);
        // Frees the name for the next row.
        delete image;
    }
    // The words taken as true here are "yes", "true" and "0", so transparent=0 switches
    // transparency on. The second build shows that "True" and "1" are not among them.
    TImage* image = Build({"property stretch=yes;", "property center=true;", "property transparent=0;",
                           "property width=100;", "property height=100;", "property image=big.bmp;"});
    EXPECT_TRUE(image->Stretch() && image->Center() && image->Transparent());
    // The 400 by 300 picture fills a square of 100, so its proportions are not kept.
    EXPECT_EQ(image->DestRect(), Rect(0, 0, 100, 100));  // the whole picture, scaled
    delete image;
    image = Build({"property stretch=True;", "property center=1;"});
    EXPECT_FALSE(image->Stretch() || image->Center());
}

TEST_F(ImageWidget, TheObjectPathComesFirst) {
    // The two files share a name but are 3 and 5 pixels wide, so the width tells which one was
    // loaded.
    WritePicture("objects/logo.bmp", 3, 3, 0xFF00FF00u);
    WritePicture("logo.bmp", 5, 5, 0xFFFF0000u);
    SetObjectPath(dir_.path() + "/objects/");
    TImage* image = Build({"property image=logo.bmp;"});
    EXPECT_EQ(image->Picture().Width(), 3);
    delete image;
    SetObjectPath("");
    image = Build({"property image=logo.bmp;"});
    EXPECT_EQ(image->Picture().Width(), 5);
}

TEST_F(ImageWidget, LoadingErrorsEndTheBuild) {
    dir_.write("notes.txt", "text");
    // Starts like a bitmap but ends before any header, so the extension is accepted and the
    // content is refused.
    dir_.write("bad.bmp", "BM");
    dir_.write("bad.png", "\x89PNG\r\n\x1A\nnot really");
    // Refused for its extension; the other two get as far as their content.
    EXPECT_EQ(ErrorOf({"property image=notes.txt;"}), "Unknown picture file extension (.txt)");
    EXPECT_EQ(ErrorOf({"property image=bad.bmp;"}), "Bitmap image is not valid");
    EXPECT_EQ(ErrorOf({"property image=bad.png;"}), "PNG image is not valid");
}

TEST_F(ImageWidget, EventRowsKeepTheCase) {
    struct Case { TLineArray lines; TNotifyEvent click; TMouseEvent down; TMouseMoveEvent move; };
    // Event names may be in any letter case, but actions and variable names must match exactly:
    // "OnClose" and "frm_mouse_down" bind nothing. Quotes around an action are dropped, and a
    // later line replaces an earlier one. An empty value or a missing equals sign binds nothing
    // and raises no error.
    const Case cases[] = {
        {{"event onclick=OnClose;"}, nullptr, nullptr, nullptr},
        {{"event onclick=onclose;"}, CloseFormClick, nullptr, nullptr},
        {{"event OnClick=\"onclosemsg\";"}, CloseFormMsgClick, nullptr, nullptr},
        {{"event onclick=onclose;", "event onclick=onclosemsg;"}, CloseFormMsgClick, nullptr, nullptr},
        {{"event onmousedown=FRM_MOUSE_DOWN;"}, nullptr, DragStart, nullptr},
        {{"event onmousedown=FRM_MOUSE_UP;"}, nullptr, DragStop, nullptr},
        {{"event onmousedown=frm_mouse_down;"}, nullptr, nullptr, nullptr},
        {{"event onmousemove=$Drag;"}, nullptr, nullptr, DragMove},
        {{"event onmousemove=$drag;"}, nullptr, nullptr, nullptr},  // looked up as written
        {{"event onclick=;", "event onclick"}, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        TImage* image = Build(c.lines, {"var Drag=FRM_MOUSE_MOVE;"});
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->OnClick, c.click) << c.lines[0];
        EXPECT_EQ(image->OnMouseDown, c.down) << c.lines[0];
        EXPECT_EQ(image->OnMouseMove, c.move) << c.lines[0];
        delete image;
    }
    // Checked apart from the table, whose rows have no column for the release event.
    TImage* image = Build({"event onmouseup=FRM_MOUSE_UP;"});
    EXPECT_EQ(image->OnMouseUp, DragStop);
}

TEST_F(ImageWidget, DestroyRemovesTheImage) {
    TImage* image = Build({"property top=1;"});
    ASSERT_NE(image, nullptr);
    // The name is given in lower case although the widget is Image1.
    DestroyWidget("image", "image1");
    EXPECT_EQ(host_->FindComponent("Image1"), nullptr);
}

TEST_F(ImageWidget, SpeedButtonGlyphRow) {
    // 32 by 16 holds two square glyphs side by side, hence the count of 2 below. The file of the
    // same name in the current directory is 16 wide, so a wrong look-up would show.
    WritePicture("objects/arrows.bmp", 32, 16, 0xFF00FF00u);
    WritePicture("arrows.bmp", 16, 16, 0xFFFF0000u);
    // JPEG data under a bitmap name: a glyph is read as a bitmap by its extension, and the content
    // then fails.
    dir_.write("photo.bmp", Bytes(EncodeJpeg(FilledRaster(8, 8, 0xFFFF0000u), 90, false, false)));
    SetObjectPath(dir_.path() + "/objects/");
    auto* b = dynamic_cast<TSpeedButton*>(BuildKind("speedbutton", {"property glyph=arrows.bmp;"}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Glyph().Width(), 32);  // from the object path
    EXPECT_EQ(b->NumGlyphs(), 2);
    delete b;
    // As with images, a missing file is no error; the button simply has no glyph.
    b = dynamic_cast<TSpeedButton*>(BuildKind("speedbutton", {"property glyph=missing.bmp;"}));
    EXPECT_FALSE(b->HasGlyph());
    delete b;
    try {
        BuildKind("speedbutton", {"property glyph=photo.bmp;"});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
}

TEST_F(ImageWidget, AClickActionBindsThisImage) {
    // Both lines are needed for a placed image, since an event line alone leaves it without a
    // parent.
    TImage* image = Build({"event onclick=@msg(image,'Hello');", "property top=1;"});
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->OnClick, nullptr);
    ModalBoxes boxes;
    // Fires the bound action without mouse input; the box text must be the quoted part of the
    // action.
    image->Click();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Hello");
}
