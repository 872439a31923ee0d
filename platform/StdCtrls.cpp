/*
 * Gives the standard controls their starting sizes, colours and tab stops, and carries text
 * changes between the program and the user. Text set by the program and text typed by the user
 * arrive through separate methods, SetText and TextEdited, which differ in what they report.
 */
#include "StdCtrls.h"

#include "TextFile.h"

// ---- TListBox ----

void TListBoxStrings::Changed() { list_->ItemsChanged(); }

TListBox::TListBox(TComponent* owner) : TWinControl(owner), items_(this) {
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

TListBox::~TListBox() {
    // Both calls run while the object is still a TListBox, so virtual calls made from them reach
    // its overrides.
    DestroyControls();
    DestroyImpl();
}

// ---- TMemo ----

std::string TMemoStrings::Text() const {
    std::string s;
    for (const std::string& line : Lines()) s += line + "\r\n";
    return s;
}

void TMemoStrings::Changed() {
    if (!syncing_) memo_->LinesAssigned();
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner), lines_(this) {
    setsCaption_ = true;
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    SetTabStop(true);
}

TMemo::~TMemo() {
    DestroyControls();
    DestroyImpl();
}

std::string TMemo::Text() const {
    std::string s;
    const auto& lines = lines_.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // The separator goes between lines only: the lines a and b give a CR LF b, while
        // TMemoStrings::Text ends the last line with CR LF too.
        if (i) s += "\r\n";
        s += lines[i];
    }
    return s;
}

void TMemo::SetText(const std::string& text) { lines_.Assign(SplitTextLines(text)); }

void TMemo::TextEdited(const std::vector<std::string>& lines) {
    // While the flag is set, the Changed call from Assign does not reach LinesAssigned, because
    // these lines came from the box itself.
    lines_.syncing_ = true;
    lines_.Assign(lines);
    lines_.syncing_ = false;
    modified_ = true;
    if (OnChange) OnChange(this);
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    setsCaption_ = true;
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
    // The caption's size follows the font.
    Font().OnChange = [this] {
        // This handler takes the place of any earlier one on the font, so it has to call
        // FontChanged itself.
        FontChanged();
        AdjustBounds();
    };
}

TLabel::~TLabel() { DestroyImpl(); }

void TLabel::SetText(const std::string& text) {
    TControl::SetText(text);
    AdjustBounds();
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    // Before the implementation object exists, only the flag is kept.
    if (Impl()) ApplyColor();
}

void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    const TPoint size = TextExtent();
    SetBounds(Left(), Top(), size.X, size.Y);
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    setsCaption_ = true;
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

TButton::~TButton() {
    DestroyControls();
    DestroyImpl();
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    setsCaption_ = true;
    SetBounds(0, 0, 121, 25);
    SetColor(clWindow);
    SetTabStop(true);
}

TEdit::~TEdit() {
    DestroyControls();
    DestroyImpl();
}

void TEdit::SetText(const std::string& text) {
    if (text == Text()) return;
    TControl::SetText(text);
    // Like the desktop's edit: a change is reported once the box is on the screen.
    if (Showing()) Change();
}

void TEdit::TextEdited(const std::string& text) {
    // Text equal to the stored one is dropped, so an echo of it raises no second OnChange. A real
    // edit is reported without the Showing test that SetText makes.
    if (text == Text()) return;
    TControl::SetText(text);
    Change();
}

void TEdit::Change() {
    if (OnChange) OnChange(this);
}
