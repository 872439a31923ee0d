#include "Compilator11.h"

#include "AboutBadge.h"
#include "Compilator.h"
#include "Dialogs.h"
#include "Forms.h"
#include "HandOver.h"
#include "MemberText.h"
#include "ObjectIndex.h"
#include "Q11Ctrls.h"
#include "QForm11.h"
#include "RunState.h"
#include "SysUtils.h"
#include "ToolchainState.h"
#include "XEvents.h"

#include <string_view>
#include <unordered_map>


namespace {
TCanvasRunner CanvasRunner = nullptr;
bool HostMode = false;
TWeak<TForm> HostForm;
std::string ObjectPath;
TWeak<TForm> RuntimeForm;

enum TMarker {
    mBeginUses, mEndUses, mBeginVar, mEndVar, mBeginItems, mEndItems, mBeginObjects, mEndObjects,
    mBeginForm, mEndForm, mBeginCode, mEndCode, mShowForm, MarkerCount
};

struct TMarkerText {
    const char* text;
    TMarker marker;
};

// "BEGIN OBJECT" and "BEGIN OBJECTS" are one marker, and so are the two closing ones.
const TMarkerText MarkerTexts[] = {
    {"BEGIN USES", mBeginUses},       {"END USES", mEndUses},
    {"BEGIN VAR", mBeginVar},         {"END VAR", mEndVar},
    {"BEGIN ITEMS", mBeginItems},     {"END ITEMS", mEndItems},
    {"BEGIN OBJECTS", mBeginObjects}, {"END OBJECTS", mEndObjects},
    {"BEGIN OBJECT", mBeginObjects},  {"END OBJECT", mEndObjects},
    {"BEGIN FORM", mBeginForm},       {"END FORM", mEndForm},
    {"BEGIN CODE", mBeginCode},       {"END CODE", mEndCode},
    {"BEGIN SHOWFORM END", mShowForm},
};

struct TBounds {
    int first = 0;
    int last = -1;
};

TBounds SectionBounds(int open, int close) {
    if (open < 0 || close < 0 || close < open) return TBounds{};
    return TBounds{open + 1, close - 1};
}

// The first n characters of the line, lower-cased, equal the keyword.
bool StartsWithKeyword(const std::string& line, const std::string& keyword) {
    return LowerCase(Copy(line, 1, Length(keyword))) == keyword;
}

// Position of the first c in s (1-based), or one past the end.
int64_t PosOrPastEnd(const std::string& sub, const std::string& s) {
    int64_t p = Pos(sub, s);
    return p == 0 ? Length(s) + 1 : p;
}
}  // namespace

// ---- start-up ----

namespace {
void ResetRuntimeState() {
    SetHostForm(false, nullptr);
    SetRuntimeForm(nullptr);
    SetWidgetParent(nullptr);
    SetCurrentForm(nullptr);
    SetAboutBadge(nullptr, nullptr, clBtnFace);
    DragStop(nullptr, mbLeft, 0, 0, 0);
    SetObjectPath(std::string());
    SetHostedRun(false);
    SetCzechNames(false);
    SetAboutBadgeOff(false);
    LoadVariables({}, 0, -1);
}
}  // namespace

void InitRuntime() {
    InitToolchain();
    SetNativeCodeRunner(RunNativeCode);
    AddRunStateReset(ResetRuntimeState);
}

void SetCanvasRunner(TCanvasRunner runner) { CanvasRunner = runner; }

// ---- section driver ----

namespace {

template <class Lines>
bool HasFormItemIn(const Lines& nativeCode, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const std::string line(nativeCode[static_cast<size_t>(i)]);
        const int64_t p = PosOrPastEnd("[", line);
        if (LowerCase(Copy(line, 8, p - 9)) == "form") return true;
    }
    return false;
}

}  // namespace

void RunNativeCode(const TLineArray& nativeCode) { RunNativeCode(NativeCodeOf(nativeCode)); }

void RunNativeCode(TNativeCode native) {
    const TLineViews& nativeCode = native.lines;
    static const std::unordered_map<std::string_view, TMarker> markerOfText = [] {
        std::unordered_map<std::string_view, TMarker> map;
        for (const TMarkerText& m : MarkerTexts) map.emplace(m.text, m.marker);
        return map;
    }();
    int index[MarkerCount];
    for (int& i : index) i = -1;
    for (size_t n = 0; n < nativeCode.size(); ++n) {
        const std::string_view line = nativeCode[n];
        // Every marker begins "BEGIN " or "END " and is at most 18 characters long.
        if (line.size() > 18 || line.size() < 7 || (line[0] != 'B' && line[0] != 'E')) continue;
        auto it = markerOfText.find(line);
        if (it != markerOfText.end()) index[it->second] = static_cast<int>(n);
    }

    const TBounds vars = SectionBounds(index[mBeginVar], index[mEndVar]);
    const TBounds items = SectionBounds(index[mBeginItems], index[mEndItems]);
    const TBounds objects = SectionBounds(index[mBeginObjects], index[mEndObjects]);
    const TBounds form = SectionBounds(index[mBeginForm], index[mEndForm]);
    const TBounds code = SectionBounds(index[mBeginCode], index[mEndCode]);

    LoadVariableViews(nativeCode, vars.first, vars.last);
    BuildFormAndWidgets(nativeCode, items.first, items.last, objects.first, objects.last, form.first, form.last);
    RunCodeSection(nativeCode, code.first, code.last);
    const bool hasForm = HasFormItemIn(nativeCode, items.first, items.last);
    // Nothing reads the native code from here on; the window's widgets are made next.
    native = TNativeCode();
    if (hasForm) ShowScriptForm();
}

bool HasFormItem(const TLineArray& nativeCode, int first, int last) { return HasFormItemIn(nativeCode, first, last); }

void SetHostForm(bool hostMode, TForm* form) {
    HostMode = hostMode;
    HostForm.reset(form);
}

std::string GetObjectPath() { return ObjectPath; }

void SetObjectPath(const std::string& path) { ObjectPath = path; }

// ---- items, window and widget creation, showing ----

std::string ItemEntry(std::string_view itemView) {
    const std::string itemLine(itemView);
    const int64_t p = PosOrPastEnd("[", itemLine);
    // A line too short for a 7th character gets a blank in its place.
    const char lead = itemLine.size() >= 7 ? itemLine[6] : ' ';
    const std::string kind = Copy(itemLine, 8, p - 9);
    const std::string name = Copy(itemLine, p + 1, Length(itemLine) - p - 2);
    return std::string(1, lead) + kind + "@" + name;
}

namespace {

// The items in order, their objects' blocks looked up in lines[first, end) of `lines`.
void CreateItemsFrom(const TLineArray& items, const TLineViews& lines, size_t first, size_t end, bool formFlag) {
    // Every builder of this run finds its object's block through one index.
    const TObjectIndexScope index(lines, first, end);
    for (const std::string& entry : items) {
        const int64_t a = PosOrPastEnd("@", entry);
        const std::string kind = LowerCase(Copy(entry, 2, a - 2));
        const std::string name = Copy(entry, a + 1, ToEnd);
        if (kind == "form" && HostMode) {
            // A host window that no longer exists configures nothing.
            if (TForm* host = HostForm.get()) ApplyObjectToForm(host, name, lines);
        } else if (kind == "form" && !formFlag) {
            CreateFormFromObject(name, lines);
        } else {
            BuildWidget(kind, name, lines);
        }
    }
}

}  // namespace

void BuildFormAndWidgets(const TLineViews& nativeCode, int itemsFirst, int itemsLast, int objectsFirst,
                         int objectsLast, int formFirst, int formLast) {
    TLineArray items;
    if (itemsLast >= itemsFirst) items.reserve(static_cast<size_t>(itemsLast - itemsFirst + 1));
    for (int i = itemsFirst; i <= itemsLast; ++i) items.push_back(ItemEntry(nativeCode[static_cast<size_t>(i)]));
    // The FORM section's lines are collected by nothing: only its opening line counts.
    bool formFlag = false;
    for (std::string_view line : nativeCode)
        if (line == "BEGIN FORM") formFlag = true;
    // The OBJECTS section is read where it stands in the native code.
    const size_t objectsEnd = objectsLast >= objectsFirst ? static_cast<size_t>(objectsLast) + 1 : 0;
    CreateItemsFrom(items, nativeCode, objectsLast >= objectsFirst ? static_cast<size_t>(objectsFirst) : 0,
                    objectsEnd, formFlag);
}

void CreateItems(const TLineArray& items, const TLineArray& objects, bool formFlag) {
    const TLineViews lines = ViewsOf(objects);
    CreateItemsFrom(items, lines, 0, lines.size(), formFlag);
}

void SetRuntimeForm(TForm* form) { RuntimeForm.reset(form); }

TForm* GetRuntimeForm() { return RuntimeForm.get(); }

void DestroyObject(const std::string& operand) {
    const int64_t b = PosOrPastEnd(" ", operand);
    const std::string kind = Copy(operand, 1, b - 1);
    const std::string name = Copy(operand, b + 1, ToEnd);
    if (kind == "form") {
        TForm* form = RuntimeForm.get();
        RuntimeForm.reset();
        delete form;
    } else {
        DestroyWidget(kind, name);
    }
}

void ShowScriptForm() {
    TForm* form = RuntimeForm.get();
    if (!form) return;
    if (!GetAboutBadgeOff()) AddAboutBadge();
    if (TForm* still = RuntimeForm.get()) still->Show();
}

void ShowFormUpdated() { ShowMessage("Form was updated"); }

// ---- code statements ----

TCodeStatement ParseCodeStatement(const std::string& line, bool czechNames) {
    if (StartsWithKeyword(line, "canvasobj")) return {skCanvas, Copy(line, 11, ToEnd)};
    if (StartsWithKeyword(line, "draw")) return {skCanvas, Copy(line, 6, ToEnd)};
    if (StartsWithKeyword(line, "kresli")) {
        if (czechNames) return {skCanvas, Copy(line, 8, ToEnd)};
        return {};
    }
    if (StartsWithKeyword(line, "destroy")) return {skDestroy, Copy(line, 9, Length(line) - 9)};
    if (StartsWithKeyword(line, "stopexecute")) return {skStopExecute, std::string()};
    if (StartsWithKeyword(line, "enable")) return {skEnable, Copy(line, 8, ToEnd)};
    return {};
}

void RunCodeSection(const TLineViews& nativeCode, int first, int last) {
    for (int i = first; i <= last; ++i) {
        const TCodeStatement s = ParseCodeStatement(std::string(nativeCode[static_cast<size_t>(i)]), GetCzechNames());
        // Without a script window (none configured, or destroyed) only "destroy" of a
        // widget still acts; the canvas, closing and enabling are skipped.
        TForm* form = RuntimeForm.get();
        switch (s.Kind) {
        case skCanvas:
            if (form && CanvasRunner) CanvasRunner(form, s.Operand);
            break;
        case skDestroy:
            DestroyObject(s.Operand);
            break;
        case skStopExecute:
            if (form) CloseScriptForm();
            break;
        case skEnable:
            if (form) EnableFeature(form, s.Operand);
            break;
        case skNone:
            break;
        }
    }
}

void EnableFeature(TForm* form, const std::string& operand) {
    SetCurrentForm(form);
    if (Copy(operand, 1, 12) == "escape_close") SetEscapeClose();
}
