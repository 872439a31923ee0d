/*
 * Places tool buttons side by side on a bar and keeps their order. The bar's button list decides
 * the positions; buttons enter or leave it as their parent changes or they are destroyed. A change
 * of bounds, style or button size runs the layout again, which moves the buttons through their own
 * SetBounds, and a flag on the bar tells those calls from outside ones.
 */
#include "ComCtrls.h"

#include <algorithm>

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    setsCaption_ = true;
    SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
    if (TToolBar* tb = ToolBar()) tb->RemoveButton(this);
    DestroyImpl();
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

int TToolButton::Index() const {
    TToolBar* tb = ToolBar();
    if (!tb) return -1;
    for (int i = 0; i < tb->ButtonCount(); ++i)
        if (tb->Buttons(i) == this) return i;
    return -1;
}

void TToolButton::SetParent(TWinControl* parent) {
    // The old bar must be read before the base call changes the parent. Setting the same bar again
    // makes no second entry, as AddButton looks for the button first.
    TToolBar* old = ToolBar();
    TGraphicControl::SetParent(parent);
    if (old && old != ToolBar()) old->RemoveButton(this);
    if (TToolBar* tb = ToolBar()) tb->AddButton(this);
}

void TToolButton::SetBounds(int left, int top, int width, int height) {
    TToolBar* tb = ToolBar();
    // With no bar, or when LayoutButtons is the caller, the bounds are taken as given.
    if (!tb || tb->layingOut_) {
        TGraphicControl::SetBounds(left, top, width, height);
        return;
    }
    // On a tool bar the place follows the order; a new left moves the button in it.
    int oldLeft = Left();
    TGraphicControl::SetBounds(left, top, width, height);
    if (left != oldLeft) tb->MoveButton(this, left);
    tb->LayoutButtons();
}

void TToolButton::SetStyle(TToolButtonStyle style) {
    style_ = style;
    // Separators and dividers keep their own width while other styles take the bar's, so a new
    // style can shift the later buttons.
    if (TToolBar* tb = ToolBar()) tb->LayoutButtons();
    UpdateLook();
}

void TToolButton::SetImageIndex(int index) {
    imageIndex_ = index;
    UpdateLook();
}

void TToolButton::SetDown(bool v) {
    down_ = v;
    UpdateLook();
}

void TToolButton::SetEnabled(bool enabled) {
    TGraphicControl::SetEnabled(enabled);
    UpdateLook();
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

void TToolBar::SetButtonWidth(int v) {
    buttonWidth_ = v;
    LayoutButtons();
}

void TToolBar::SetButtonHeight(int v) {
    buttonHeight_ = v;
    LayoutButtons();
}

void TToolBar::SetImages(TImageList* list) {
    images_.reset(list);
    for (TToolButton* b : buttons_) b->UpdateLook();
}

void TToolBar::SetHotImages(TImageList* list) {
    hotImages_.reset(list);
    for (TToolButton* b : buttons_) b->UpdateLook();
}

void TToolBar::SetDisabledImages(TImageList* list) {
    disabledImages_.reset(list);
    for (TToolButton* b : buttons_) b->UpdateLook();
}

void TToolBar::SetShowCaptions(bool v) {
    showCaptions_ = v;
    for (TToolButton* b : buttons_) b->UpdateLook();
}

void TToolBar::AddButton(TToolButton* button) {
    if (std::find(buttons_.begin(), buttons_.end(), button) == buttons_.end()) buttons_.push_back(button);
    LayoutButtons();
    button->UpdateLook();
}

void TToolBar::RemoveButton(TToolButton* button) {
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
    if (!Destroying()) LayoutButtons();
}

void TToolBar::MoveButton(TToolButton* button, int left) {
    auto it = std::find(buttons_.begin(), buttons_.end(), button);
    if (it == buttons_.end()) return;
    buttons_.erase(it);
    // The button goes before the first one whose left is not smaller, or to the end. With buttons
    // at 0, 23 and 46, moving the last to 10 puts it between the other two.
    auto pos = std::find_if(buttons_.begin(), buttons_.end(), [left](TToolButton* b) { return b->Left() >= left; });
    buttons_.insert(pos, button);
}

void TToolBar::ControlsChanged() {
    // a button that left the bar (destroyed or given another parent) leaves the order
    buttons_.erase(std::remove_if(buttons_.begin(), buttons_.end(),
                                  [this](TToolButton* b) {
                                      // Pointers are only compared, never followed, so the entry
                                      // of a button already destroyed can be dropped too.
                                      for (int i = 0; i < ControlCount(); ++i)
                                          if (Controls(i) == b) return false;
                                      return true;
                                  }),
                   buttons_.end());
}

// Buttons side by side from the left, below the bar's top edge line.
void TToolBar::LayoutButtons() {
    if (Destroying() || layingOut_) return;
    layingOut_ = true;
    int x = 0;
    for (TToolButton* b : buttons_) {
        // A hidden button keeps its place in the order but takes no room.
        if (!b->Visible()) continue;
        bool gap = b->Style() == tbsSeparator || b->Style() == tbsDivider;
        // With a button width of 23 and a separator 8 wide between two buttons, the lefts are 0,
        // 23 and 31.
        int w = gap ? b->Width() : buttonWidth_;
        b->SetBounds(x, 2, w, buttonHeight_);
        x += w;
    }
    layingOut_ = false;
}
