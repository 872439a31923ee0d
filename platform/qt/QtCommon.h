// Common code of the Qt side: text and colour conversion, the event trampoline, the
// link between a widget and its control.
#pragma once

#include "Controls.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <type_traits>
#include <utility>
#include <vector>

class QEvent;

// 8-bit text (Windows-1250, every byte kept) to and from Qt strings.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);
// Text for display: CR LF and lone CR become line breaks.
QString DisplayText(const std::string& text);
// Window title text: Qt's "[*]" placeholder is escaped.
QString TitleText(const std::string& text);

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
QFont ToQFont(const TFont& font);
// Drops what ToQFont keeps of its last conversion (before the application object goes).
void ForgetConvertedFont();

// Creates the application object when it does not exist yet.
void EnsureQtApplication();

// ---- the one trampoline ----
// Every entry from Qt's event dispatch into the platform (and so into event slots) runs
// through RunGuarded: an exception goes to Application->HandleException, never into Qt.
void RunGuarded(void (*call)(void*), void* context) noexcept;
template <class F>
void Guard(F&& f) {
    using Fn = std::remove_reference_t<F>;
    RunGuarded([](void* p) { (*static_cast<Fn*>(p))(); }, static_cast<void*>(&f));
}

// Marks a widget (a linked widget or a child of one) as handling an event for the
// scope's lifetime.
class DispatchScope {
public:
    explicit DispatchScope(QWidget* w);
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
// Deletes the widget now, or (hidden and detached) once the event that it or one of its
// children is handling is over.
void DisposeWidget(QWidget* w);
// A linked widget that goes takes itself and its children off the marks.
void ForgetDispatching(QWidget* w);

// ---- widget <-> control ----
struct LinkBase {
    virtual ~LinkBase() = default;
    TControl* control = nullptr;
    bool clickEvents = true;  // a left press and release inside raises OnClick
    bool pressed = false;
};

enum HandleFlags { hfMouse = 1, hfHover = 2, hfTip = 4, hfAll = 7 };

// Mouse, enter/leave and hint handling common to all controls; base runs Qt's own handler.
bool HandleControlEvent(QWidget* w, LinkBase* link, QEvent* e, int flags, bool (*base)(void*), void* ctx);
template <class F>
bool HandleEvent(QWidget* w, LinkBase* link, QEvent* e, int flags, F&& base) {
    using Fn = std::remove_reference_t<F>;
    return HandleControlEvent(w, link, e, flags, [](void* p) { return (*static_cast<Fn*>(p))(); },
                              static_cast<void*>(&base));
}

// The parent that NewImpl gives the widget it is making; taken by the widget's constructor.
QWidget* TakeNewWidgetParent();

template <class W>
class Linked : public W, public LinkBase {
public:
    // Made inside its parent from the start: a widget made without one and moved into it
    // later costs the data and the work of a window of its own.
    explicit Linked(TControl* c) : W(TakeNewWidgetParent()) {
        control = c;
        W::setMouseTracking(true);
    }
    ~Linked() override { ForgetDispatching(this); }
    int handleFlags = hfAll;

protected:
    bool event(QEvent* e) override {
        return HandleEvent(this, this, e, handleFlags, [&] { return W::event(e); });
    }
};

// The control that a widget (or its nearest linked ancestor) belongs to.
TControl* ControlOfWidget(QWidget* w);

// The window-system side of a control.
struct TControlImpl {
    virtual ~TControlImpl() = default;
    QWidget* widget = nullptr;  // the control's own widget
    QWidget* client = nullptr;  // where child controls go
    LinkBase* links[2] = {};    // the widgets that raise the control's events

    static void Attach(TControl* control);
    static void SetVisibleFlag(TControl* control, bool v);
    // The client widget of the control's parent, or null while it has none.
    static QWidget* ParentClient(TControl* control);
    // Gives each child control with a widget its own font and colours (see QtControls.cpp).
    static void PinChildLooks(TControl* control);
};

// Between the two calls the next widget a Linked constructor makes goes into `parent`.
void SetNewWidgetParent(QWidget* parent);
// After a widget was made inside its parent: graphic controls stay below windowed ones.
void NewWidgetPlaced(QWidget* w, TControl* control);

// The window-system side of a control shown by one widget of class W, a Linked<...>
// taking the control as its first argument. A new control class plugs in like this:
//   Controls header:  protected: TControlImpl* CreateImpl() override; void ApplyText() override;
//   its family's file here:
//     class LabelWidget : public Linked<QLabel> { public: using Linked::Linked; };
//     TControlImpl* TLabel::CreateImpl() { return NewImpl<LabelWidget>(this); }
//     void TLabel::ApplyText() { WidgetAs<LabelWidget>(this)->setText(DisplayText(Caption())); }
// Portable rules (what happens on a click, when a window comes to the front) stay in the
// control's own .cpp; here only what touches Qt.
template <class W, class C>
TControlImpl* NewImpl(C* control) {
    EnsureQtApplication();
    auto* impl = new TControlImpl;
    SetNewWidgetParent(TControlImpl::ParentClient(control));
    auto* w = new W(control);
    NewWidgetPlaced(w, control);
    impl->widget = impl->client = w;
    impl->links[0] = w;
    return impl;
}

// The control's widget as W, or null while it has none.
template <class W, class C>
W* WidgetAs(const C* control) {
    return control->Impl() ? static_cast<W*>(control->Impl()->widget) : nullptr;
}

// A control's bounds as Qt geometry, clamped where Qt's rectangle arithmetic cannot
// overflow and its style can paint: a control placed far outside its window stays far
// outside; on the screen a control is at most 8192 pixels wide and high.
QRect GeometryOf(int left, int top, int width, int height);

// Brings the control's widget to the front or sends it to the back, graphic controls
// always below windowed siblings.
void StackOnTop(TControl* control, QWidget* widget);
void StackAtBottom(TControl* control, QWidget* widget);
// How many parents have their lowest windowed child remembered (tests).
size_t RememberedStackingParents();

// For tests and platform code: the control's widget, created when needed.
QWidget* WidgetOf(TControl* control);
QWidget* ClientWidgetOf(TControl* control);

Qt::CursorShape ToQtCursor(TCursor cursor);
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
uint16_t VirtualKeyOf(int qtKey);
