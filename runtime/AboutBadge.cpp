/*
 * Puts a small icon panel in the corner of the script window, highlights it while the pointer is
 * over it and shows the version text on a click. AddAboutBadge builds the panel and hands it, with
 * the window's colour, to SetAboutBadge. The mouse handlers work on that stored panel and not on
 * their Sender, so the panel and the icon on it can share them.
 */
#include "AboutBadge.h"

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Icon.h"
#include "QForm11.h"
#include "WinFunctions.h"

namespace {

// The window owns the panel and may delete it first, so the handlers fetch it anew and test it for
// null.
TWeak<TPanel> AboutBadgePanel;
TColor AboutBadgeColor = clBtnFace;

constexpr TColor HighlightColor = TColorOf(0x0000FFFF);

void RestBadge() {
    if (TPanel* panel = AboutBadgePanel.get()) {
        panel->SetColor(AboutBadgeColor);
        panel->SetBorderStyle(bsNone);
    }
}

}  // namespace

std::string AboutText() {
    const std::string rule(52, '-');
    const char cr = '\r';
    return std::string("This is sample of Tovalis program.") + cr + "Project is in beta state. Please dont real use!" + cr +
           rule + cr + "Using Tovalis Language version 1.1 or 1.1.1" + cr + "Compilator Version: 1.1.1 release 5" + cr +
           "Work platform " + GetWindowsVersionName() + " " + cr + "Platform details: " + GetWindowsVersionDetails() +
           cr + rule + cr + "Written by the tovak developers." + cr +
           "Copyright (c) the tovak developers; free to use and share under the project's licence." + cr + rule + cr +
           "Please report errors to the tovak project.";
}

void SetAboutBadge(TPanel* panel, TImage* image, TColor color) {
    AboutBadgePanel.reset(panel);
    AboutBadgeColor = color;
}

TPanel* GetAboutBadgePanel() { return AboutBadgePanel.get(); }

void AboutBadgeMouseEnter(TComponent* Sender) {
    if (TPanel* panel = AboutBadgePanel.get()) {
        panel->SetColor(HighlightColor);
        panel->SetBorderStyle(bsSingle);
    }
}

void AboutBadgeMouseLeave(TComponent* Sender) {
    TPanel* panel = AboutBadgePanel.get();
    if (!panel) return;
    // Over the icon the pointer is still inside the panel.
    const TPoint p = panel->ScreenToClient(Mouse->CursorPos());
    // Width and height are exclusive bounds: at (4, 20) the pointer has only moved onto the icon
    // and the highlight stays, while x = 40 counts as outside.
    if (p.X >= 0 && p.Y >= 0 && p.X < panel->Width() && p.Y < panel->Height()) return;
    RestBadge();
}

void AboutClick(TComponent* Sender) {
    ShowMessage(AboutText());
    RestBadge();
}

void AddAboutBadge() {
    TForm* form = GetScriptForm();
    if (!form) return;
    auto* panel = new TPanel(form);
    // Owned by the panel, which the window owns, so deleting the window frees both.
    auto* image = new TImage(panel);
    SetAboutBadge(panel, image, form->Color());
    panel->SetCaption("");
    panel->SetParent(form);
    panel->SetHeight(40);
    panel->SetWidth(40);
    panel->SetCtl3D(false);
    panel->SetBorderStyle(bsNone);
    panel->SetBevelOuter(bvNone);
    panel->OnMouseEnter = AboutBadgeMouseEnter;
    panel->OnMouseLeave = AboutBadgeMouseLeave;
    image->OnMouseEnter = AboutBadgeMouseEnter;
    image->Picture().SetGraphic(std::make_unique<TIcon>(ApplicationIcon()));
    image->SetParent(panel);
    image->SetHeight(32);
    image->SetWidth(32);
    image->SetTop(4);
    image->SetLeft(4);
    image->OnClick = AboutClick;
    // The offset is the panel's own size: a 300 x 200 client area gives left 260 and top 160.
    panel->SetTop(form->ClientHeight() - 40);
    panel->SetLeft(form->ClientWidth() - 40);
    panel->SetColor(form->Color());
}
