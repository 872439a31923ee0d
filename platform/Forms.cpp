#include "Forms.h"

#include "Backend.h"
#include "Dialogs.h"

#include <algorithm>

TApplication* Application = nullptr;

// ---- TForm ----

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    setsCaption_ = true;
    visible_ = false;
    parentFont_ = false;
    width_ = 320;
    height_ = 240;
}

// Errors from OnDestroy are reported and go no further, because this also runs from the
// destructor, where an escaping exception would terminate the program.
void TForm::BeforeDestruction() {
    if (Application) Application->FormDestroyed(this);  // still its main form here
    TWinControl::BeforeDestruction();
    if (!OnDestroy) return;
    try {
        OnDestroy(this);
    } catch (const std::exception& e) {
        if (Application) Application->HandleException(e);
    } catch (...) {
        if (Application) Application->HandleUnknownException();
    }
}

TForm::~TForm() {
    if (!ComponentDestroying()) TForm::BeforeDestruction();  // not made with new
    DestroyControls();
    DestroyImpl();
}

void TForm::AfterConstruction() {
    if (created_) return;
    // Set before the event fires, so a handler that leads back here does not run OnCreate again.
    created_ = true;
    if (!OnCreate) return;
    // An error in OnCreate is reported and creation goes on: the window is still made.
    try {
        OnCreate(this);
    } catch (const std::exception& e) {
        Application->HandleException(e);
    }
}

// Nominal frame: border widths and caption height of a desktop window at 96 pixels per
// inch, so that window sizes given by scripts come out the same on every desktop. The client area is the outer size less this frame.
TRect TForm::FrameMargins() const {
    switch (borderStyle_) {
        case bsNone: return Rect(0, 0, 0, 0);
        case bsSingle:
        case bsDialog: return Rect(3, 22, 3, 3);
        case bsToolWindow: return Rect(3, 19, 3, 3);
        case bsSizeToolWin: return Rect(4, 20, 4, 4);
        case bsSizeable:
        default: return Rect(4, 23, 4, 4);
    }
}

// The largest outer size of a top-level window, as the desktop tracks it: the virtual
// screen and the frame around it, never above 16384 pixels.
static int MaxTrackSize(int desktop, int frame) {
    // A desktop 1920 wide with a sizeable frame allows 1920 + 8 = 1928; a desktop size of 0 leaves
    // only the cap.
    const int cap = 16384;
    return desktop > 0 ? std::min(cap, desktop + frame) : cap;
}

void TForm::SetBounds(int left, int top, int width, int height) {
    TRect m = FrameMargins();
    width = std::min(width, MaxTrackSize(Screen->DesktopWidth(), m.Left + m.Right));
    height = std::min(height, MaxTrackSize(Screen->DesktopHeight(), m.Top + m.Bottom));
    if (left != left_ || top != top_) posExplicit_ = true;
    // Compared before the base call, while the fields still hold the old size; a negative size
    // counts as 0, so it is no change for a form that is already 0 wide.
    bool sized = std::max(0, width) != width_ || std::max(0, height) != height_;
    TWinControl::SetBounds(left, top, width, height);
    if (sized) {
        UpdateScrollRange();
        DoResize();
    }
}

int TForm::ClientWidth() const {
    TRect m = FrameMargins();
    return std::max(0, width_ - m.Left - m.Right);
}

int TForm::ClientHeight() const {
    TRect m = FrameMargins();
    return std::max(0, height_ - m.Top - m.Bottom);
}

void TForm::SetClientWidth(int v) {
    TRect m = FrameMargins();
    // With a sizeable frame a client width of 300 asks for 300 + 4 + 4 = 308, which SetBounds may
    // still limit to the desktop.
    SetBounds(left_, top_, v + m.Left + m.Right, height_);
}

void TForm::SetClientHeight(int v) {
    TRect m = FrameMargins();
    SetBounds(left_, top_, width_, v + m.Top + m.Bottom);
}

TRect TForm::AlignRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    if (Impl()) ApplyWindowFlags();
    // The outer size stays, so the new frame changes the client area: at width 320, going from
    // bsSizeable to bsNone widens it from 312 to 320.
    Realign();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == borderIcons_) return;
    borderIcons_ = icons;
    if (Impl()) ApplyWindowFlags();
}

void TForm::SetPosition(TPosition position) {
    position_ = position;
    if (Visible()) PlaceOnShow();
}

// Centres on the main form or the owner, and on the screen when that reference is null: no main
// form, this form being the main form, or an owner that is no form. For a reference at left 100
// and 400 wide, a form 320 wide lands at 100 + 40 = 140. Positions outside the four centring ones
// leave the bounds alone.
void TForm::PlaceOnShow() {
    TForm* ref = nullptr;
    if (position_ == poMainFormCenter && Application->MainForm() != this) ref = Application->MainForm();
    if (position_ == poOwnerFormCenter) ref = dynamic_cast<TForm*>(Owner());
    switch (position_) {
        case poScreenCenter:
        case poDesktopCenter:
        case poMainFormCenter:
        case poOwnerFormCenter:
            if (ref)
                SetBounds(ref->Left() + (ref->Width() - width_) / 2, ref->Top() + (ref->Height() - height_) / 2,
                          width_, height_);
            else
                SetBounds((Screen->Width() - width_) / 2, (Screen->Height() - height_) / 2, width_, height_);
            placed_ = true;
            break;
        default:
            break;
    }
}

void TForm::SetAlphaBlend(bool v) {
    alphaBlend_ = v;
    if (Impl()) ApplyOpacity();
}

void TForm::SetAlphaBlendValue(uint8_t v) {
    alphaBlendValue_ = v;
    if (Impl()) ApplyOpacity();
}

void TForm::SetTransparentColor(bool v) {
    transparentColor_ = v;
    if (Impl()) ApplyTransparency();
}

void TForm::SetTransparentColorValue(TColor v) {
    transparentColorValue_ = v;
    if (Impl()) ApplyTransparency();
}

void TForm::SetAutoSize(bool v) {
    autoSize_ = v;
    if (v) DoAutoSize();
}

void TForm::DoAutoSize() {
    // The flag turns away calls that arrive while SetBounds below is running, which could
    // otherwise recurse. A form without controls keeps its size.
    if (!autoSize_ || inAutoSize_ || ControlCount() == 0) return;
    TPoint ext = ChildExtent();
    if (ext.X <= 0 && ext.Y <= 0) return;
    inAutoSize_ = true;
    TRect m = FrameMargins();
    SetBounds(left_, top_, ext.X + m.Left + m.Right, ext.Y + m.Top + m.Bottom);
    inAutoSize_ = false;
}

void TForm::SetAutoScroll(bool v) {
    autoScroll_ = v;
    UpdateScrollRange();
}

void TForm::ControlsChanged() {
    DoAutoSize();
    UpdateScrollRange();
}

void TForm::SetVisible(bool visible) {
    if (visible == Visible()) return;
    // The order matters to handlers: OnShow runs before the placing, so a size it sets is the one
    // that gets centred, and the window appears last. OnHide runs once the form is already hidden.
    if (visible) {
        HandleNeeded();
        if (OnShow) OnShow(this);
        PlaceOnShow();
        TControl::SetVisible(true);
    } else {
        TControl::SetVisible(false);
        if (OnHide) OnHide(this);
    }
}

void TForm::Show() {
    SetVisible(true);
    if (!Impl()) return;
    if (!Application->Headless()) BackendRaiseWindow(this);  // offscreen cannot raise and says so
    BackendActivateWindow(this);
}

void TForm::Hide() { SetVisible(false); }

void TForm::SetKeyPreview(bool v) {
    keyPreview_ = v;
    if (v) BackendKeyPreviewNeeded();
}

void TForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    // Apart from caNone, the action chosen by the handler has no effect on the main form: it is
    // neither hidden nor released here.
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        case caFree: Release(); break;
        default: break;
    }
}

void TForm::Release() {
    // A second call must not queue the form twice; the flag is not cleared again.
    if (releasing_) return;
    releasing_ = true;
    Application->ScheduleRelease(this);
}

bool TForm::DoKeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
    // A handler swallows the key by setting it to 0.
    return key != 0;
}

bool TForm::DoKeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
    return key != 0;
}

void TForm::DoKeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TForm::DoPaint() {
    if (OnPaint) OnPaint(this);
}

void TForm::DoResize() {
    if (OnResize) OnResize(this);
}

void TForm::DoActivate(bool active) {
    if (active && OnActivate) OnActivate(this);
    if (!active && OnDeactivate) OnDeactivate(this);
}

// Takes over what the window system reports, adding the nominal frame to the client size. The
// fields are written directly instead of through SetBounds, which would apply the desktop limit
// and mark the position as set by the program. Children are realigned before OnResize, so the
// handler finds the new layout.
void TForm::SyncBoundsFromWindow(int left, int top, int clientWidth, int clientHeight) {
    TRect m = FrameMargins();
    int w = clientWidth + m.Left + m.Right;
    int h = clientHeight + m.Top + m.Bottom;
    bool sized = w != width_ || h != height_;
    if (!sized && left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    width_ = w;
    height_ = h;
    if (sized) {
        Realign();
        UpdateScrollRange();
        DoResize();
    }
}

// ---- TApplication ----

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    // Owned forms go while the global is still set, since their BeforeDestruction reports to it.
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

std::string TApplication::ExeName() const { return ::ExeName(); }

std::string TApplication::ExceptionText(const std::string& message) {
    std::string text = message;
    // "Done" becomes "Done.", while "Done!" stays because "!" sorts below ".". The cast makes
    // bytes from 128 up, as in UTF-8 text, count as above it.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void TApplication::HandleException(const std::exception& e) {
    if (OnException) {
        OnException(this, e);
        return;
    }
    ShowException(e);
}

void TApplication::HandleUnknownException() {
    HandleException(Exception("Unknown error"));
}

void TApplication::ShowException(const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    std::string message = ex ? ex->Message() : std::string(e.what());
    ::MessageBox(ExceptionText(message), title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return ::MessageBox(text, caption, flags);
}

void TApplication::Run() {
    TForm* main = MainForm();
    if (!main) return;
    running_ = true;
    // Clears the flag on every way out of Run, an exception included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};
    if (!main->Visible()) main->Show();
    // OnShow may already have asked for the end or destroyed the main form, so both are tested
    // after Show; then only the waiting events are handled.
    if (terminated_ || !MainForm())
        ProcessMessages();
    else
        BackendRunLoop();
    FlushReleases();
}

// The request stays here until ResetTerminate; only a running loop is told to end.
void TApplication::Terminate() {
    terminated_ = true;
    if (running_) BackendQuitLoop();
}

void TApplication::ProcessMessages() { BackendProcessEvents(); }

void TApplication::ScheduleRelease(TForm* form) {
    releases_.emplace_back(form);
    BackendPostReleases();
}

void TApplication::FlushReleases() {
    std::vector<TWeak<TForm>> list;
    // Handlers run by a delete may release further forms, which append to releases_; the swap
    // keeps this loop's list unchanged and leaves them for the next flush. The references are weak
    // because an earlier delete may already have taken a later form with it.
    list.swap(releases_);
    for (TWeak<TForm>& w : list)
        if (TForm* f = w.get()) delete f;
}

void TApplication::FormDestroyed(TForm* form) {
    if (mainForm_.get() != form) return;
    mainForm_.reset();
    // No window is left for the user: a running loop ends.
    if (running_) Terminate();
}
