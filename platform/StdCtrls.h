// Standard controls: label, push button, one-line edit, list box and memo.
#pragma once

#include "Controls.h"

#include <string>
#include <vector>

class TListBox;
class TMemo;

// Text on its parent, one line per carriage return. With AutoSize on (the default) it
// takes the size of its caption whenever the caption or the font changes. Opaque unless
// Transparent; takes its parent's colour while ParentColor is on (the default).
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);
    ~TLabel() override;
    const char* ClassName() const override { return "TLabel"; }

    void SetText(const std::string& text) override;
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

protected:
    TControlImpl* CreateImpl() override;
    void ApplyText() override;
    void ApplyColor() override;

private:
    void AdjustBounds();
    // Size of the caption drawn with the font, lines broken at carriage returns.
    TPoint TextExtent() const;
    bool autoSize_ = true;
    bool transparent_ = false;
};

// A push button; a click (mouse, or Space while focused) raises OnClick.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    ~TButton() override;
    const char* ClassName() const override { return "TButton"; }

protected:
    TControlImpl* CreateImpl() override;
    void ApplyText() override;
    void ApplyColor() override {}
};

// A one-line text box. Its text follows its name until it is changed; OnChange follows
// every change of the text while the box is showing, the user's and the program's.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    ~TEdit() override;
    const char* ClassName() const override { return "TEdit"; }

    void SetText(const std::string& text) override;
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool v);

    TNotifyEvent OnChange = nullptr;

    // ---- for the platform's own classes ----
    // The user changed the text.
    void TextEdited(const std::string& text);

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyText() override;
    void ApplyColor() override;

private:
    void Change();
    bool ctl3D_ = true;
};

// Lines of a list box: every change shows at once in the list.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TListBox* list) : list_(list) {}

protected:
    void Changed() override;

private:
    TListBox* list_;
};

// A list of text lines, one item per line.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;
    const char* ClassName() const override { return "TListBox"; }

    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // Selected item, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    int TopIndex() const;

    // ---- for the platform's own classes ----
    void ItemsChanged();

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyColor() override;

private:
    TListBoxStrings items_;
    int itemHeight_ = 13;
    int itemIndex_ = -1;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Lines of a memo: they follow the text that the user edits, and setting them replaces it.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo* memo) : memo_(memo) {}
    // The lines joined, each followed by CR LF.
    std::string Text() const;

protected:
    void Changed() override;

private:
    friend class TMemo;
    TMemo* memo_;
    bool syncing_ = false;
};

// A multi-line text box.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;
    const char* ClassName() const override { return "TMemo"; }

    TMemoStrings& Lines() { return lines_; }
    const TMemoStrings& Lines() const { return lines_; }
    // The whole text, lines separated by CR LF.
    std::string Text() const override;
    void SetText(const std::string& text) override;

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    bool Modified() const { return modified_; }
    void SetModified(bool v) { modified_ = v; }
    void Clear() { lines_.Clear(); }

    TNotifyEvent OnChange = nullptr;

    // ---- for the platform's own classes ----
    // The user (or the program) changed the text shown.
    void TextEdited(const std::vector<std::string>& lines);
    void LinesAssigned();

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyText() override {}
    void ApplyColor() override;

private:
    TMemoStrings lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wantTabs_ = false;
    bool wordWrap_ = true;
    bool readOnly_ = false;
    bool modified_ = false;
};
