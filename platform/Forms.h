// Forms and the application object.
#pragma once

#include "Controls.h"

#include <exception>
#include <string>
#include <vector>

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint8_t;

enum TPosition {
    poDesigned,         // Left/Top as set
    poDefault,          // position and size chosen by the window system
    poDefaultPosOnly,   // position chosen by the window system
    poDefaultSizeOnly,  // size chosen by the window system
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window. Width/Height are the outer size (frame included), ClientWidth and
// ClientHeight the client area. A form is hidden until Show (or the application's Run
// for the main form).
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }
    bool IsForm() const override { return true; }

    // Fires OnCreate once; CreateForm calls it after construction, designed windows at
    // the end of their constructor (a second call does nothing).
    void AfterConstruction();

    void SetBounds(int left, int top, int width, int height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    // Frame widths around the client area for the current border style.
    TRect FrameMargins() const;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);

    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool v);
    uint8_t AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(uint8_t v);
    // Pixels of TransparentColorValue are left out of the window while TransparentColor is on.
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool v);
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor v);

    // Sizes the client area to the child controls.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    // Scroll bars appear when child controls reach beyond the client area.
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool v);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool v) { ctl3D_ = v; }
    // The form sees key events before the focused control.
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v);

    void SetVisible(bool visible) override;
    void Show();  // made visible and brought to the front
    void Hide();
    // Runs OnClose with the close action caHide. caNone keeps the window; closing the
    // main form ends the application; otherwise caHide hides, caMinimize minimizes and
    // caFree releases the window.
    void Close();
    // Destroys the window once the current event is done.
    void Release();
    bool Active() const;
    void Repaint() override;

    // Event slots.
    TNotifyEvent OnCreate = nullptr;
    TNotifyEvent OnDestroy = nullptr;
    TNotifyEvent OnShow = nullptr;
    TNotifyEvent OnHide = nullptr;
    TCloseEvent OnClose = nullptr;
    TKeyPressEvent OnKeyPress = nullptr;
    TKeyEvent OnKeyDown = nullptr;
    TKeyEvent OnKeyUp = nullptr;
    TNotifyEvent OnPaint = nullptr;
    TNotifyEvent OnResize = nullptr;
    TNotifyEvent OnActivate = nullptr;
    TNotifyEvent OnDeactivate = nullptr;

    // ---- for the platform's own classes ----
    TControlImpl* ClientImpl() override;
    TRect AlignRect() const override;
    // Key events arriving at the form; return false when the key was swallowed.
    bool DoKeyDown(uint16_t& key, TShiftState shift);
    bool DoKeyPress(char& key);
    void DoKeyUp(uint16_t& key, TShiftState shift);
    void DoPaint();
    void DoResize();
    void DoActivate(bool active);
    // The window system closed the window (the close box).
    void CloseRequested() { Close(); }
    // The user moved or resized the window.
    void SyncBoundsFromWindow(int left, int top, int clientWidth, int clientHeight);
    void ApplyTransparency();
    void UpdateScrollRange();

protected:
    // Marks the form as destroying and runs OnDestroy while the form is still whole.
    void BeforeDestruction() override;
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyBounds() override;
    void ApplyVisible() override;
    void ApplyText() override;
    void ApplyColor() override;
    void ApplyWindowFlags();
    void ApplyOpacity();
    void ControlsChanged() override;
    void DoAutoSize();
    void PlaceOnShow();

private:
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDefaultPosOnly;
    TWindowState windowState_ = wsNormal;
    bool alphaBlend_ = false;
    uint8_t alphaBlendValue_ = 255;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = clBlack;
    bool autoSize_ = false;
    bool autoScroll_ = false;
    bool ctl3D_ = true;
    bool keyPreview_ = false;
    bool created_ = false;
    bool placed_ = false;
    bool posExplicit_ = false;
    bool releasing_ = false;
    bool inAutoSize_ = false;
};

// The application: owns the designed windows, runs the message loop, reports errors.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    // Creates the window system connection once; later calls do nothing.
    void Initialize(int argc = 0, char** argv = nullptr);
    bool Initialized() const;
    // True on a display-less platform (offscreen), where no user can answer a box.
    bool Headless() const;

    // The application title: caption of the application's message boxes and of the
    // program's taskbar entry.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Creates a form owned by the application; the first form created becomes MainForm.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        if (!mainForm_.get()) mainForm_.reset(form);
        form->AfterConstruction();
    }
    TForm* MainForm() const { return mainForm_.get(); }

    // Shows the main form if it is not visible, then dispatches events until the
    // application is terminated. Returns at once when there is no main form; a
    // Terminate made before Run ends it after at most showing the main form.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Clears a terminate request, so that Run can serve again (tests run it repeatedly).
    void ResetTerminate() { terminated_ = false; }
    void ProcessMessages();
    // Frees the owned windows and closes the window system connection (program end).
    void Finalize();

    std::string ExeName() const;

    // Hint window colour and timing (milliseconds).
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor color);
    int HintPause() const { return hintPause_; }
    void SetHintPause(int ms) { hintPause_ = ms; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int ms) { hintHidePause_ = ms; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }

    // Reports an error: OnException when bound, else the error box (ShowException).
    void HandleException(const std::exception& e);
    void HandleUnknownException();
    // The error box: caption = Title, text = the message, with a "." appended when its
    // last character sorts after ".".
    void ShowException(const std::exception& e);
    static std::string ExceptionText(const std::string& message);
    // Box with the given flags (MB_* of Dialogs.h); returns the ID* of the button pressed.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

    // Called instead of the error box when bound.
    void (*OnException)(TComponent* Sender, const std::exception& E) = nullptr;

    // ---- for the platform's own classes ----
    void ScheduleRelease(TForm* form);
    void FlushReleases();
    void FormDestroyed(TForm* form);

private:
    std::string title_;
    TWeak<TForm> mainForm_;
    bool terminated_ = false;
    bool running_ = false;
    TColor hintColor_ = clInfoBk;
    int hintPause_ = 500;
    int hintHidePause_ = 2500;
    bool showHint_ = true;
    std::vector<TWeak<TForm>> releases_;
};

// The program's application object, made by main (and by the test programs' main).
extern TApplication* Application;
