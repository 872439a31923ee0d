// Common controls: tool bar and tool buttons.
#pragma once

#include "Controls.h"
#include "ImgList.h"

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A button of a tool bar; its place follows its order among the tool bar's buttons.
class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;
    const char* ClassName() const override { return "TToolButton"; }

    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle style);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    bool Down() const { return down_; }
    void SetDown(bool v);
    // Index among the tool bar's buttons, -1 without a tool bar.
    int Index() const;

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetEnabled(bool enabled) override;

    // ---- for the platform's own classes ----
    TToolBar* ToolBar() const;
    void UpdateLook();

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ApplyText() override;

private:
    TToolButtonStyle style_ = tbsButton;
    int imageIndex_ = -1;
    bool down_ = false;
};

// A bar of tool buttons placed side by side from the left, in their order.
class TToolBar : public TWinControl {
    friend class TToolButton;

public:
    explicit TToolBar(TComponent* owner);
    const char* ClassName() const override { return "TToolBar"; }

    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int v);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int v);
    // Pictures of the buttons and, under the mouse, their hot pictures.
    TImageList* Images() const { return images_.get(); }
    void SetImages(TImageList* list);
    TImageList* HotImages() const { return hotImages_.get(); }
    void SetHotImages(TImageList* list);
    TImageList* DisabledImages() const { return disabledImages_.get(); }
    void SetDisabledImages(TImageList* list);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; }

    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Buttons(int index) const { return buttons_.at(static_cast<size_t>(index)); }

    // ---- for the platform's own classes ----
    void AddButton(TToolButton* button);
    void RemoveButton(TToolButton* button);
    void MoveButton(TToolButton* button, int left);
    void LayoutButtons();

protected:
    TControlImpl* CreateImpl() override;
    void ApplyAll() override;
    void ControlsChanged() override;

private:
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    TWeak<TImageList> images_;
    TWeak<TImageList> hotImages_;
    TWeak<TImageList> disabledImages_;
    bool showCaptions_ = false;
    bool flat_ = true;
    std::vector<TToolButton*> buttons_;
    bool layingOut_ = false;
};
