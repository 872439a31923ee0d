// Controls: the visual component classes, their event slots, the mouse and the screen.
#pragma once

#include "Classes.h"
#include "Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

class TControl;
class TWinControl;
struct TControlImpl;  // the window-system side of a control (private to the platform)

// ---- event argument types ----
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state bits: keys and mouse buttons held while an event happens.
enum TShiftStateFlag : uint16_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = uint16_t;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Event slots hold plain functions without captured state; a later binding replaces
// the earlier one. Sender is the control that raised the event.
using TNotifyEvent = void (*)(TComponent* Sender);
using TMouseEvent = void (*)(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
using TMouseMoveEvent = void (*)(TComponent* Sender, TShiftState Shift, int X, int Y);
using TKeyPressEvent = void (*)(TComponent* Sender, char& Key);
// Key is a virtual-key code (VK_*).
using TKeyEvent = void (*)(TComponent* Sender, uint16_t& Key, TShiftState Shift);
using TCloseEvent = void (*)(TComponent* Sender, TCloseAction& Action);

// Virtual-key codes of the keys that handlers commonly test.
enum : uint16_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,  // VK_F1 .. VK_F12 are consecutive
    VK_F12 = 0x7B
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Mouse cursor shapes.
using TCursor = int16_t;
enum : TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22
};

// ---- controls ----

// A visual component. It has an owner (who frees it) and, separately, a parent (the
// windowed control it shows in). Without a parent a control is never shown.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    // Position relative to the parent's client area (a form: on the screen), outer size.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }

    // Size of the client area; for most controls the whole control.
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }
    void SetClientSize(int width, int height);
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show();
    void Hide();
    // Visible, with every parent up to a shown form visible too.
    bool Showing() const;

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    // Setting ShowHint switches ParentShowHint off; the effective value comes from the
    // parent chain while ParentShowHint is on.
    bool ShowHint() const;
    void SetShowHint(bool show);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font) { font_.Assign(font); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // The control's text: the caption of forms, labels and buttons, the text of edits.
    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& text) { SetText(text); }
    virtual std::string Text() const { return text_; }
    virtual void SetText(const std::string& text);

    void Invalidate();
    virtual void Repaint();  // paints at once
    void Update();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Event slots.
    TNotifyEvent OnClick = nullptr;
    TNotifyEvent OnDblClick = nullptr;
    TMouseEvent OnMouseDown = nullptr;
    TMouseEvent OnMouseUp = nullptr;
    TMouseMoveEvent OnMouseMove = nullptr;
    TNotifyEvent OnMouseEnter = nullptr;
    TNotifyEvent OnMouseLeave = nullptr;

    // ---- for the platform's own classes ----
    // The control's class family without a type look-up (asked for every control while a
    // window is built).
    virtual TWinControl* AsWinControl() { return nullptr; }
    virtual bool IsForm() const { return false; }
    virtual bool IsGraphic() const { return false; }
    TControlImpl* Impl() const { return impl_; }
    // Creates the window-system side when it does not exist yet.
    TControlImpl* HandleNeeded();
    bool HandleAllocated() const { return impl_ != nullptr; }
    // Called by the parent when its font, colour or hint setting changes.
    void ParentFontChanged();
    void ParentColorChanged();
    // Raises the click event (platform code and tests).
    virtual void Click();

protected:
    // Naming a control whose text still equals its old name sets the text too.
    void NameChanged(const std::string& oldName, const std::string& newName) override;
    bool setsCaption_ = false;  // set by classes whose text follows the name

    // Window-system side: created on demand by HandleNeeded through CreateImpl.
    virtual TControlImpl* CreateImpl();
    // Pushes every stored property to the window-system side after it was created.
    virtual void ApplyAll();
    virtual void ApplyBounds();
    virtual void ApplyVisible();
    virtual void ApplyText();
    virtual void ApplyFont();
    virtual void ApplyColor();
    void FontChanged();
    void DestroyImpl();

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;

private:
    friend class TWinControl;
    friend class TForm;
    friend struct TControlImpl;
    TWinControl* parent_ = nullptr;
    TControlImpl* impl_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    TCursor cursor_ = crDefault;
    TAlign align_ = alNone;
    std::string text_;
    bool inFontSync_ = false;
};

// A control that holds child controls. Destroying it destroys its child controls,
// whoever owns them.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }
    TWinControl* AsWinControl() override { return this; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
    bool ContainsControl(const TControl* control) const;

    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int v) { tabOrder_ = v; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }

    // Re-applies the alignment of the aligned child controls (alTop, alClient, ...).
    void Realign();
    // Extent of the visible child controls (right and bottom edges), for sizing to content.
    TPoint ChildExtent() const;

    // ---- for the platform's own classes ----
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Widget inside which the child controls are placed (the client area).
    virtual struct TControlImpl* ClientImpl() { return HandleNeeded(); }
    // Some child control has its window-system side.
    bool HasChildWidgets() const { return childWidgets_ > 0; }
    bool Destroying() const { return destroying_; }
    // Client area available for aligned controls.
    virtual TRect AlignRect() const { return ClientRect(); }

protected:
    void ApplyAll() override;
    virtual void ControlsChanged() {}
    // Destroys the child controls; derived destructors call it while they are still whole.
    void DestroyControls();

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    int childWidgets_ = 0;  // child controls with their window-system side
    int tabOrder_ = 0;
    bool tabStop_ = false;
    bool destroying_ = false;
    bool aligning_ = false;
};

// A non-windowed control: it draws on its parent and holds no child controls.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
    const char* ClassName() const override { return "TGraphicControl"; }
    bool IsGraphic() const override { return true; }
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner) : TWinControl(owner) {}
    const char* ClassName() const override { return "TCustomControl"; }
};

// ---- the mouse and the screen ----
class TMouse {
public:
    TPoint CursorPos() const;  // screen position of the mouse cursor
    void SetCursorPos(TPoint p);
};
extern TMouse* Mouse;

class TScreen {
public:
    int Width() const;   // primary screen, pixels
    int Height() const;
    TRect WorkArea() const;
    // The virtual desktop: all screens together (0 without a window system).
    int DesktopWidth() const;
    int DesktopHeight() const;
};
extern TScreen* Screen;
