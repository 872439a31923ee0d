// Qt side of TControl and TWinControl, the mouse and the screen.
#include "QtCommon.h"

#include "Forms.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QScreen>

#include <initializer_list>
#include <utility>

// Carries a control's portable state (bounds, font, colours, text, visibility) over to its Qt
// widget, and answers questions about focus, mouse and screen from Qt. ApplyAll pushes the whole
// state once impl_ exists; the Apply methods use impl_ unchecked, while SetEnabled and SetCursor
// store their value and skip Qt as long as it is null. Font and colour changes share the flag
// OwnLookForced, through which children fix their own look before their parent's changes.
TControlImpl* TControl::CreateImpl() { return NewImpl<Linked<QWidget>>(this); }

void TControl::ApplyAll() {
    TControlImpl::Attach(this);
    ApplyBounds();
    ApplyFont();
    ApplyColor();
    ApplyText();
    impl_->widget->setEnabled(enabled_);
    // A Qt widget with no cursor of its own shows its parent's, so crDefault sets none here.
    if (cursor_ != crDefault) impl_->widget->setCursor(ToQtCursor(cursor_));
    // Comes last, so that the widget is shown with its bounds, look and text already in place.
    ApplyVisible();
}

void TControl::ApplyBounds() { impl_->widget->setGeometry(GeometryOf(left_, top_, width_, height_)); }

void TControl::ApplyVisible() {
    QWidget* w = impl_->widget;
    // Qt opens a visible widget without a parent as a window of its own, so the control stays
    // hidden until both it and its widget have a parent.
    if (parent_ && w->parentWidget())
        w->setVisible(visible_);
    else
        w->hide();
}

void TControl::ApplyText() {}

// Qt passes a widget's font and palette on to its children that have none of their own.
// A control whose font and colours equal what its widget gets that way sets none, which
// spares a palette and a font per widget. Before a control's own font or colours change,
// its children take theirs as their own, so the change reaches only the children that
// follow their parent by the portable rules.
namespace {

// True while PinChildLooks works on children: ApplyFont and ApplyColor then set font and palette
// even where these equal the inherited ones.
bool OwnLookForced = false;

// The last palette found to hold a colour in a set of roles: alike controls share one
// palette, so most look-ups are answered without comparing colours.
struct TColorCheck {
    qint64 palette = 0;
    QRgb rgb = 0;
    bool found = false;
};

bool HasColor(TColorCheck& last, const QPalette& pal, std::initializer_list<QPalette::ColorRole> roles,
              const QColor& c) {
    if (last.found && last.palette == pal.cacheKey() && last.rgb == c.rgba()) return true;
    for (QPalette::ColorRole r : roles)
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (pal.color(g, r) != c) return false;
    last = TColorCheck{pal.cacheKey(), c.rgba(), true};
    return true;
}

TColorCheck TextColorCheck;
TColorCheck WindowColorCheck;

}  // namespace

void TControlImpl::PinChildLooks(TControl* control) {
    TWinControl* self = control->AsWinControl();
    if (!self || !self->HasChildWidgets()) return;
    const bool outer = std::exchange(OwnLookForced, true);
    for (int i = 0; i < self->ControlCount(); ++i) {
        TControl* child = self->Controls(i);
        if (!child->impl_) continue;
        child->ApplyFont();
        child->ApplyColor();
    }
    OwnLookForced = outer;
}

void TControl::ApplyFont() {
    QWidget* w = impl_->widget;
    TControlImpl::PinChildLooks(this);
    const QFont font = ToQFont(font_);
    if (OwnLookForced || !(w->font() == font)) w->setFont(font);
    const QColor c = ToQColor(font_.Color());
    QPalette pal = w->palette();
    if (!OwnLookForced && HasColor(TextColorCheck, pal, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, c))
        return;
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

void TControl::ApplyColor() {
    QWidget* w = impl_->widget;
    TControlImpl::PinChildLooks(this);
    const QColor c = ToQColor(color_);
    QPalette pal = w->palette();
    if (OwnLookForced || !HasColor(WindowColorCheck, pal, {QPalette::Window}, c)) {
        pal.setColor(QPalette::Window, c);
        w->setPalette(pal);
    }
    w->setAutoFillBackground(true);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (impl_) impl_->widget->setEnabled(enabled);
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (impl_) impl_->widget->setCursor(ToQtCursor(cursor));
}

void TControl::DestroyImpl() {
    if (!impl_) return;
    TControlImpl* impl = impl_;
    impl_ = nullptr;
    if (parent_) --parent_->childWidgets_;
    for (LinkBase* l : impl->links)
        if (l) l->control = nullptr;
    DisposeWidget(impl->widget);
    delete impl;
}

void TControl::Invalidate() {
    if (!impl_) return;
    impl_->widget->update();
    if (impl_->client != impl_->widget) impl_->client->update();
}

void TControl::Repaint() {
    if (!impl_) return;
    impl_->widget->repaint();
    if (impl_->client != impl_->widget) impl_->client->repaint();
}

void TControl::Update() {
    if (impl_) impl_->widget->update();
}

void TControl::BringToFront() {
    if (impl_) StackOnTop(this, impl_->widget);
}

void TControl::SendToBack() {
    if (impl_) StackAtBottom(this, impl_->widget);
}

bool BackendClientOrigin(const TControl* control, TPoint& origin) {
    TControlImpl* impl = control->Impl();
    // isVisible also needs every ancestor to be shown; on false, origin is left untouched.
    if (!impl || !impl->client->isVisible()) return false;
    QPoint g = impl->client->mapToGlobal(QPoint(0, 0));
    origin = TPoint{g.x(), g.y()};
    return true;
}

// ---- TWinControl ----

void TWinControl::ApplyAll() {
    // The control's own widget is set up first, then the children, which either attach their
    // existing widget or get one made.
    TControl::ApplyAll();
    for (TControl* c : controls_) {
        if (c->Impl())
            TControlImpl::Attach(c);
        else
            c->HandleNeeded();
    }
}

bool TWinControl::Focused() const {
    if (!Impl()) return false;
    QWidget* f = QApplication::focusWidget();
    // Focus may sit on an inner widget of the control, hence the ancestor test. That test also
    // matches child controls, so the nearest linked control must be this one: focus in an edit on
    // a panel does not count for the panel.
    return f && (f == Impl()->widget || Impl()->widget->isAncestorOf(f)) && ControlOfWidget(f) == this;
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    HandleNeeded();
    Impl()->widget->setFocus(Qt::OtherFocusReason);
}

// ---- mouse and screen ----

namespace {
TMouse TheMouse;
TScreen TheScreen;

QRect PrimaryGeometry(bool available) {
    EnsureQtApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen, width and height come out as 0.
    if (!s) return QRect(0, 0, 0, 0);
    return available ? s->availableGeometry() : s->geometry();
}
}  // namespace

TMouse* Mouse = &TheMouse;
TScreen* Screen = &TheScreen;

TPoint TMouse::CursorPos() const {
    EnsureQtApplication();
    QPoint p = QCursor::pos();
    return TPoint{p.x(), p.y()};
}

void TMouse::SetCursorPos(TPoint p) {
    EnsureQtApplication();
    QCursor::setPos(p.X, p.Y);
}

int TScreen::Width() const { return PrimaryGeometry(false).width(); }
int TScreen::Height() const { return PrimaryGeometry(false).height(); }

int TScreen::DesktopWidth() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // Spans all screens together: two side by side, each 1920 wide, give 3840 where Width gives
    // 1920.
    return s ? s->virtualGeometry().width() : 0;
}

int TScreen::DesktopHeight() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry().height() : 0;
}

TRect TScreen::WorkArea() const {
    QRect r = PrimaryGeometry(true);
    // QRect::right() is left + width - 1, so the exclusive edges are computed from the size: left
    // 0 and width 1920 give 1920, not 1919.
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}
