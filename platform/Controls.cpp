#include "Controls.h"

#include "Forms.h"
#include "Backend.h"

#include <algorithm>
#include <iterator>
#include <limits>

TControl::TControl(TComponent* owner) : TComponent(owner) {
    font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    // Cleared first, so that a font change during the rest of destruction cannot run FontChanged
    // on a half-destroyed control.
    font_.OnChange = nullptr;
    // Leaves the parent while impl_ still exists, because RemoveControl hands this control to
    // BackendAttach unless the parent is itself being destroyed.
    if (parent_) parent_->RemoveControl(this);
    DestroyImpl();
}

TControlImpl* TControl::HandleNeeded() {
    if (!impl_) {
        impl_ = CreateImpl();
        if (parent_) ++parent_->childWidgets_;
        ApplyAll();
    }
    return impl_;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    // Walks up from the new parent. A cycle would make loops over the parent chain, as in
    // ContainsControl, run forever.
    for (TControl* p = parent; p; p = p->parent_)
        if (p == this) throw EInvalidOperation("A control cannot have itself or its child as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    bool sized = width != width_ || height != height_;
    if (!sized && left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (impl_) ApplyBounds();
    if (sized)
        if (TWinControl* self = AsWinControl()) self->Realign();
    if (parent_ && !parent_->aligning_) {
        if (align_ != alNone) parent_->Realign();
        parent_->ControlsChanged();
    }
}

void TControl::SetClientSize(int width, int height) {
    SetClientWidth(width);
    SetClientHeight(height);
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (impl_) ApplyVisible();
    if (parent_) {
        if (align_ != alNone) parent_->Realign();
        parent_->ControlsChanged();
    }
}

void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const {
    if (!visible_) return false;
    if (parent_) return parent_->Showing();
    return IsForm();
}

void TControl::SetHint(const std::string& hint) { hint_ = hint; }

bool TControl::ShowHint() const {
    if (parentShowHint_ && parent_) return parent_->ShowHint();
    return showHint_;
}

void TControl::SetShowHint(bool show) {
    showHint_ = show;
    parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool v) { parentShowHint_ = v; }

void TControl::SetColor(TColor color) {
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    if (impl_) ApplyColor();
    if (TWinControl* self = AsWinControl())
        for (TControl* c : self->controls_) c->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_ || parent_->color_ == color_) return;
    color_ = parent_->color_;
    if (impl_) ApplyColor();
    if (TWinControl* self = AsWinControl())
        for (TControl* c : self->controls_) c->ParentColorChanged();
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    // Marks the change as coming from the parent. Without it FontChanged would take it for a font
    // of the control's own and switch parentFont_ off.
    inFontSync_ = true;
    font_.Assign(parent_->font_);
    inFontSync_ = false;
}

void TControl::FontChanged() {
    if (!inFontSync_) parentFont_ = false;
    if (impl_) ApplyFont();
    if (TWinControl* self = AsWinControl())
        for (TControl* c : self->controls_) c->ParentFontChanged();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) {
        parent_->Realign();
        parent_->ControlsChanged();
    }
}

void TControl::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    if (impl_) ApplyText();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    TPoint origin;
    if (BackendClientOrigin(this, origin)) return TPoint{origin.X + p.X, origin.Y + p.Y};
    // Not shown: the stored positions, a form's client area inside its nominal frame.
    TPoint r = p;
    // Example: X 3 in a button at Left 10, in a panel at Left 20, on a form at Left 100 with a
    // left margin of 4, gives 3 + 10 + 20 + 100 + 4 = 137.
    for (const TControl* c = this; c; c = c->parent_) {
        r.X += c->left_;
        r.Y += c->top_;
        if (auto* f = dynamic_cast<const TForm*>(c)) {
            TRect m = f->FrameMargins();
            r.X += m.Left;
            r.Y += m.Top;
            break;
        }
    }
    return r;
}

TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint origin = ClientToScreen(TPoint{0, 0});
    return TPoint{p.X - origin.X, p.Y - origin.Y};
}

void TControl::NameChanged(const std::string& oldName, const std::string& newName) {
    if (setsCaption_ && Text() == oldName) SetText(newName);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    DestroyControls();
    DestroyImpl();
}

// Each deleted child takes itself off controls_ through RemoveControl, which is what ends the
// loop. With destroying_ set, RemoveControl skips realigning and notifying. A second call finds
// the list empty.
void TWinControl::DestroyControls() {
    destroying_ = true;
    while (!controls_.empty()) delete controls_.back();
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

void TWinControl::InsertControl(TControl* control) {
    if (!control || control->parent_ == this) return;
    controls_.push_back(control);
    control->parent_ = this;
    if (control->impl_) ++childWidgets_;
    control->ParentFontChanged();
    control->ParentColorChanged();
    if (impl_) control->HandleNeeded();
    BackendAttach(control);
    if (control->align_ != alNone) Realign();
    ControlsChanged();
}

void TWinControl::RemoveControl(TControl* control) {
    // from the back: DestroyControls removes the last one each time
    auto it = std::find(controls_.rbegin(), controls_.rend(), control);
    if (it == controls_.rend()) return;
    controls_.erase(std::next(it).base());
    control->parent_ = nullptr;
    if (control->impl_) --childWidgets_;
    if (destroying_) return;
    BackendAttach(control);
    if (control->align_ != alNone) Realign();
    ControlsChanged();
}

void TWinControl::Realign() {
    if (aligning_ || destroying_ || controls_.empty()) return;
    aligning_ = true;
    TRect r = AlignRect();
    auto pick = [this](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Visible() && c->Align() == a) list.push_back(c);
        return list;
    };
    auto tops = pick(alTop);
    std::stable_sort(tops.begin(), tops.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    for (TControl* c : tops) {
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        r.Top += c->Height();
    }
    auto bottoms = pick(alBottom);
    std::stable_sort(bottoms.begin(), bottoms.end(),
                     [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); });
    for (TControl* c : bottoms) {
        c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
        r.Bottom -= c->Height();
    }
    auto lefts = pick(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(), [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    for (TControl* c : lefts) {
        c->SetBounds(r.Left, r.Top, c->Width(), std::max(0, r.Height()));
        r.Left += c->Width();
    }
    auto rights = pick(alRight);
    std::stable_sort(rights.begin(), rights.end(),
                     [](TControl* a, TControl* b) { return a->Left() + a->Width() > b->Left() + b->Width(); });
    for (TControl* c : rights) {
        c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), std::max(0, r.Height()));
        r.Right -= c->Width();
    }
    for (TControl* c : pick(alClient))
        c->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    aligning_ = false;
}

TPoint TWinControl::ChildExtent() const {
    TPoint p;
    for (const TControl* c : controls_) {
        if (!c->Visible()) continue;
        // In 64 bits: a control far to the right or below counts as far as an int reaches.
        const auto edge = [](int a, int b) {
            // Example: 2147483600 + 100 does not fit an int and yields 2147483647.
            return static_cast<int>(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
        };
        p.X = std::max(p.X, edge(c->Left(), c->Width()));
        p.Y = std::max(p.Y, edge(c->Top(), c->Height()));
    }
    return p;
}
