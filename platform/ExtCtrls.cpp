#include "ExtCtrls.h"

#include "Gif.h"
#include "Jpeg.h"
#include "Png.h"

#include <cstring>

// ---- TImage ----

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage() {
    DestroyImpl();  // the widget and its timer go before the picture
    // picture_ is destroyed after this body; a change raised then must not reach PictureChanged.
    picture_.OnChange = nullptr;
}

TCanvas& TImage::Canvas() {
    TGraphic* g = picture_.Graphic();
    // An image without a picture gets a bitmap of the control's present size, so callers can draw
    // at once.
    if (!g) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(Width(), Height());
        picture_.SetGraphic(std::move(b));
        g = picture_.Graphic();
    }
    auto* b = dynamic_cast<TBitmap*>(g);
    if (!b) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return b->Canvas();
}

void TImage::SetStretch(bool v) {
    if (v == stretch_) return;
    stretch_ = v;
    Changed();
    CheckViewBudget();
}

void TImage::SetCenter(bool v) {
    if (v == center_) return;
    center_ = v;
    Changed();
}

void TImage::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    // Goes through PictureChanged instead of Changed, because the graphic itself has to be given
    // the flag.
    PictureChanged();
}

void TImage::SetAutoSize(bool v) {
    if (v == autoSize_) return;
    autoSize_ = v;
    PictureChanged();
}

TRect TImage::DestRect() const {
    int w = picture_.Width(), h = picture_.Height();
    if (stretch_) {
        w = ClientWidth();
        h = ClientHeight();
    }
    TRect r = Rect(0, 0, w, h);
    // Example: a 45 by 25 picture in a 105 by 105 client area gets dx 30 and dy 40, so Rect(30,
    // 40, 75, 65). A larger picture gets negative offsets and is cut on both sides; a stretched
    // one gets 0.
    if (center_) {
        int dx = (ClientWidth() - w) / 2, dy = (ClientHeight() - h) / 2;
        r = Rect(dx, dy, dx + w, dy + h);
    }
    return r;
}

void TImage::Changed() {
    viewValid_ = false;
    Invalidate();
}

void TImage::PictureChanged() {
    if (inChange_) return;
    inChange_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inChange_};
    TGraphic* g = picture_.Graphic();
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    // Bitmaps and still pictures take the control's Transparent (a PNG draws its alpha
    // channel either way); GIFs and icons keep their own transparency, metafiles draw
    // only their figures.
    if (dynamic_cast<TBitmap*>(g) || dynamic_cast<TPNGObject*>(g) || dynamic_cast<TJPEGImage*>(g))
        g->SetTransparent(transparent_);
    Changed();
    CheckViewBudget();
    if (HandleAllocated()) ApplyAnimation();
}

namespace {

// The bitmap that shows a picture, when the picture is one.
const TBitmap* BitmapOfGraphic(const TGraphic* g) {
    if (auto* b = dynamic_cast<const TBitmap*>(g)) return b;
    if (auto* b = dynamic_cast<const TBitmapGraphic*>(g)) return &b->Bitmap();
    return nullptr;
}

// The picture, when it plays.
TGIFImage* Playing(const TPicture& picture) {
    // A GIF with a single frame, or without a current one, counts as a still picture.
    auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
    return gif && gif->Animate() && gif->FrameCount() > 1 && gif->CurrentFrame() >= 0 ? gif : nullptr;
}

}  // namespace

const TBitmap* TImage::AsIs() const {
    const TGraphic* g = picture_.Graphic();
    if (stretch_ || !g || g->Empty()) return nullptr;
    const TBitmap* b = BitmapOfGraphic(g);
    if (!b || b->Empty()) return nullptr;
    // Pixels with alpha are copied as they are; opaque ones are drawn without their
    // transparent colour only when asked to.
    if (!b->HasAlpha()) {
        auto* graphic = dynamic_cast<const TBitmapGraphic*>(g);
        if (graphic ? graphic->DrawsTransparent() : b->Transparent()) return nullptr;
    }
    return b;
}

bool TImage::ViewFits() const {
    const TGraphic* g = picture_.Graphic();
    const TBitmap* b = BitmapOfGraphic(g);
    const int64_t pictureBytes = b ? int64_t(b->Width()) * b->Height() * 4 : 0;
    return ClientWidth() <= 0 || ClientHeight() <= 0 || PictureSizeFits(ClientWidth(), ClientHeight(), 4, pictureBytes);
}

void TImage::CheckViewBudget() const {
    const TGraphic* g = picture_.Graphic();
    if (!g || g->Empty() || AsIs() || ViewFits()) return;
    if (dynamic_cast<const TBitmap*>(g)) throw EOutOfResources("Out of system resources");
    throw EInvalidGraphic(InvalidPictureText(*g));
}

const TBitmap* TImage::ShownAsIs(TPoint& at) {
    const TBitmap* b = AsIs();
    if (!b) return nullptr;
    if (!view_.Empty()) view_.SetSize(0, 0);
    viewValid_ = false;
    const TRect r = DestRect();
    at = Point(r.Left, r.Top);
    return b;
}

const TBitmap& TImage::View() {
    int w = ClientWidth(), h = ClientHeight();
    if (viewValid_ && view_.Width() == w && view_.Height() == h) return view_;
    // A view that would not fit the budget beside the picture shows nothing.
    if (!ViewFits()) w = h = 0;
    view_.SetSize(w, h);
    view_.SetHasAlpha(true);
    if (uint32_t* bits = view_.Bits()) std::memset(bits, 0, size_t(w) * size_t(h) * 4);
    const TGraphic* g = picture_.Graphic();
    if (g && !g->Empty() && w > 0 && h > 0) {
        const TBitmap* b = BitmapOfGraphic(g);
        if (b && b->HasAlpha()) {
            // Pixels with their alpha as they are: the screen blends them with what lies below.
            TCanvas source(const_cast<TBitmap*>(b));
            view_.Canvas().CopyRect(DestRect(), source, Rect(0, 0, b->Width(), b->Height()));
        } else {
            g->Draw(view_.Canvas(), DestRect());
        }
    }
    viewValid_ = true;
    return view_;
}

int TImage::NextFrame() {
    // The picture's own GIF goes before canvasGif_. The result is the delay of the frame now
    // showing, or 0 when nothing plays.
    if (TGIFImage* gif = Playing(picture_)) return gif->NextFrame();
    if (!canvasGif_) return 0;
    // Once the picture is no longer a bitmap there is nothing to draw on, and Canvas would throw
    // for another kind of graphic, so the GIF is dropped.
    if (!dynamic_cast<TBitmap*>(picture_.Graphic())) {
        canvasGif_.reset();
        return 0;
    }
    const int delay = canvasGif_->NextFrame();
    Canvas().Draw(0, 0, canvasGif_.get());
    return delay;
}

int TImage::PlayingDelay() const {
    // Reads the current frame's delay without advancing, unlike NextFrame.
    if (TGIFImage* gif = Playing(picture_)) return gif->FrameDelay(gif->CurrentFrame());
    if (canvasGif_ && dynamic_cast<TBitmap*>(picture_.Graphic()) && canvasGif_->Animate() &&
        canvasGif_->FrameCount() > 1 && canvasGif_->CurrentFrame() >= 0)
        return canvasGif_->FrameDelay(canvasGif_->CurrentFrame());
    return 0;
}

void TImage::PlayOnCanvas(std::unique_ptr<TGIFImage> gif) {
    // Takes ownership and frees the GIF played before; null ends the playing.
    canvasGif_ = std::move(gif);
    if (HandleAllocated()) ApplyAnimation();
}

// ---- TPanel ----

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    setsCaption_ = true;
    SetBounds(0, 0, 185, 41);
}

TPanel::~TPanel() {
    // Children go while the panel is still whole; left to the base destructor, their removal would
    // meet an object whose TPanel part is already gone.
    DestroyControls();
    DestroyImpl();
}

void TPanel::SetBorderStyle(TFormBorderStyle v) {
    if (v == borderStyle_) return;
    borderStyle_ = v;
    if (Impl()) ApplyFrame();
}

void TPanel::SetBevelOuter(TBevelCut v) {
    if (v == bevelOuter_) return;
    bevelOuter_ = v;
    if (Impl()) ApplyFrame();
}

void TPanel::SetBevelInner(TBevelCut v) {
    if (v == bevelInner_) return;
    bevelInner_ = v;
    if (Impl()) ApplyFrame();
}

void TPanel::SetBevelWidth(int v) {
    // Clamped before the comparison, so 0 or -3 on a panel of bevel width 1 changes nothing.
    if (v < 1) v = 1;
    if (v == bevelWidth_) return;
    bevelWidth_ = v;
    if (Impl()) ApplyFrame();
}

void TPanel::SetCtl3D(bool v) {
    if (v == ctl3D_) return;
    ctl3D_ = v;
    if (Impl()) ApplyFrame();
}
