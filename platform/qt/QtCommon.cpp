#include "QtCommon.h"
#include "QtFonts.h"

#include "Backend.h"
#include "Forms.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace {

// Windows-1250 bytes 0x80..0xFF; the five unassigned bytes keep their own code point.
const char16_t Cp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Built once, on first use, by inverting the table: its first entry, 0x20AC, leads back to byte
// 0x80.
const std::unordered_map<char16_t, char>& ReverseCp1250() {
    static const std::unordered_map<char16_t, char> map = [] {
        std::unordered_map<char16_t, char> m;
        for (int i = 0; i < 128; ++i) m[Cp1250High[i]] = static_cast<char>(0x80 + i);
        return m;
    }();
    return map;
}

// The widgets whose events are being handled, innermost last; never destroyed, as
// widgets may go after the statics.
std::vector<QWidget*>& DispatchStack() {
    static auto* stack = new std::vector<QWidget*>;
    return *stack;
}

bool WidgetOrChild(QWidget* p, QWidget* w) { return p && (p == w || w->isAncestorOf(p)); }

// Any other button, and the "no button" of a mouse move, counts as left.
TMouseButton ButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

// The text comes from the nearest control up the parent chain that has one, but whether it shows
// depends on the hovered control's own ShowHint and the application's.
void ShowHintOf(QWidget* w, TControl* c, QHelpEvent* he) {
    std::string hint;
    for (TControl* k = c; k; k = k->Parent())
        if (!k->Hint().empty()) {
            hint = k->Hint();
            break;
        }
    if (c->ShowHint() && Application->ShowHint() && !hint.empty())
        QToolTip::showText(he->globalPos(), DisplayText(hint), w, QRect(), Application->HintHidePause());
    else
        QToolTip::hideText();
}

// The mouse event slots of the control. Every slot may free the control: look it up
// again through the link after each one.
void MouseSlots(LinkBase* link, QWidget* w, QMouseEvent* me) {
    QPoint p = me->position().toPoint();
    // Qt counts the button just pressed among the held ones, while at a release the button let go
    // is already missing.
    TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
    TMouseButton button = ButtonOf(me->button());
    TControl* c = link->control;
    if (!c) return;
    switch (me->type()) {
        case QEvent::MouseButtonPress:
            // Remembered until the release, which makes the click. Widgets with clickEvents off
            // report their clicks themselves.
            if (me->button() == Qt::LeftButton && link->clickEvents) link->pressed = true;
            if (c->OnMouseDown) c->OnMouseDown(c, button, shift, p.x(), p.y());
            break;
        case QEvent::MouseButtonDblClick:
            // This does not set pressed, so the release after a double click makes no further
            // Click: the sequence gives one Click, then OnDblClick.
            if (me->button() == Qt::LeftButton && c->OnDblClick) c->OnDblClick(c);
            if (!(c = link->control)) return;
            if (c->OnMouseDown) c->OnMouseDown(c, button, shift | ssDouble, p.x(), p.y());
            break;
        case QEvent::MouseButtonRelease:
            if (me->button() == Qt::LeftButton && link->pressed) {
                // Cleared before Click runs, as the handler may handle other events or free the
                // control.
                link->pressed = false;
                // Letting go outside the widget cancels the click.
                if (w->rect().contains(p)) c->Click();
                if (!(c = link->control)) return;
            }
            if (c->OnMouseUp) c->OnMouseUp(c, button, shift, p.x(), p.y());
            break;
        case QEvent::MouseMove:
            if (c->OnMouseMove) c->OnMouseMove(c, shift, p.x(), p.y());
            break;
        default:
            break;
    }
}

}  // namespace

QString ToQString(const std::string& text) {
    QString s(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = s.data();
    for (unsigned char ch : text) *out++ = ch < 0x80 ? QChar(ch) : QChar(Cp1250High[ch - 0x80]);
    return s;
}

std::string FromQString(const QString& text) {
    std::string s;
    s.reserve(static_cast<size_t>(text.size()));
    const auto& rev = ReverseCp1250();
    for (QChar qc : text) {
        char16_t u = qc.unicode();
        if (u < 0x80) {
            s.push_back(static_cast<char>(u));
        } else {
            auto it = rev.find(u);
            s.push_back(it != rev.end() ? it->second : '?');
        }
    }
    return s;
}

QString DisplayText(const std::string& text) {
    QString s = ToQString(text);
    if (text.find('\r') == std::string::npos) return s;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

// Qt takes "[*]" in a window title as the place of its modified mark; doubled, it is shown as
// written.
QString TitleText(const std::string& text) {
    QString s = ToQString(text);
    s.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return s;
}

QColor ToQColor(TColor color) {
    uint32_t rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

namespace {
// The last conversion: most controls have the same font.
struct TConvertedFont {
    std::string name;
    int height = 0;
    TFontStyles style = 0;
    QFont font;
};
TConvertedFont* LastConverted = nullptr;
}  // namespace

void ForgetConvertedFont() {
    delete LastConverted;
    LastConverted = nullptr;
}

QFont ToQFont(const TFont& font) {
    FontConfigurationNeeded();
    if (LastConverted && LastConverted->height == font.Height() && LastConverted->style == font.Style() &&
        LastConverted->name == font.Name())
        return LastConverted->font;
    QFont f(ToQString(font.Name()));
    int h = font.Height();
    int px = h < 0 ? -h : (h * 5 + 3) / 6;  // positive heights include the internal leading
    f.setPixelSize(px > 0 ? px : 11);
    f.setBold((font.Style() & fsBold) != 0);
    f.setItalic((font.Style() & fsItalic) != 0);
    f.setUnderline((font.Style() & fsUnderline) != 0);
    f.setStrikeOut((font.Style() & fsStrikeOut) != 0);
    if (!LastConverted) LastConverted = new TConvertedFont;
    *LastConverted = TConvertedFont{font.Name(), font.Height(), font.Style(), f};
    return f;
}

void EnsureQtApplication() {
    if (!QApplication::instance()) Application->Initialize();
}

// No exception may pass through Qt's event code, and one leaving this noexcept function would end
// the program. Errors raised while reporting an error are therefore dropped.
void RunGuarded(void (*call)(void*), void* context) noexcept {
    try {
        call(context);
    } catch (const std::exception& e) {
        try {
            Application->HandleException(e);
        } catch (...) {
        }
    } catch (...) {
        try {
            Application->HandleUnknownException();
        } catch (...) {
        }
    }
}

// Scopes are local objects and end in reverse order, so the destructor's pop removes its own
// entry.
DispatchScope::DispatchScope(QWidget* w) { DispatchStack().emplace_back(w); }
DispatchScope::~DispatchScope() { DispatchStack().pop_back(); }

void ForgetDispatching(QWidget* w) {
    for (QWidget*& p : DispatchStack())
        if (WidgetOrChild(p, w)) p = nullptr;
}

void DisposeWidget(QWidget* w) {
    if (!w) return;
    bool busy = false;
    for (QWidget* p : DispatchStack())
        if (WidgetOrChild(p, w)) busy = true;
    if (!busy) {
        delete w;
        return;
    }
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

// Qt's own handler (base) can run script handlers too (a tool button's click): the
// control is looked up through the link after it, never kept from before.
bool HandleControlEvent(QWidget* w, LinkBase* link, QEvent* e, int flags, bool (*base)(void*), void* ctx) {
    // Entered before anything else, so that the widget outlives this call even if a handler
    // disposes of it.
    DispatchScope scope(w);
    if (!link->control) return base(ctx);
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // The flags tell which groups of events the widget reports to its control; the rest
            // get Qt's handling only.
            if (!(flags & hfMouse)) return base(ctx);
            base(ctx);
            auto* me = static_cast<QMouseEvent*>(e);
            Guard([&] { MouseSlots(link, w, me); });
            // Accepted whatever the base handler said, or Qt would offer the event to the parent
            // widget and its control as well.
            e->accept();
            return true;
        }
        case QEvent::Enter:
        case QEvent::Leave: {
            if (!(flags & hfHover)) return base(ctx);
            bool r = base(ctx);
            bool enter = e->type() == QEvent::Enter;
            Guard([&] {
                TControl* c = link->control;
                if (!c) return;
                if (enter && c->OnMouseEnter) c->OnMouseEnter(c);
                if (!enter && c->OnMouseLeave) c->OnMouseLeave(c);
            });
            return r;
        }
        case QEvent::ToolTip:
            if (!(flags & hfTip)) return base(ctx);
            Guard([&] {
                if (TControl* c = link->control) ShowHintOf(w, c, static_cast<QHelpEvent*>(e));
            });
            // The base handler is not called, so Qt shows no tip of its own.
            return true;
        default:
            return base(ctx);
    }
}

// Inner widgets without a link belong to the nearest linked widget above them; a link whose
// control is gone is passed over.
TControl* ControlOfWidget(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* link = dynamic_cast<LinkBase*>(w))
            if (link->control) return link->control;
    return nullptr;
}

QRect GeometryOf(int left, int top, int width, int height) {
    constexpr int farOut = 1 << 28;
    // The style paints buttons and boxes through an image of their whole size.
    constexpr int maxSide = 8192;
    // Script values can be anything: a width of 20000 becomes 8192 and a negative one 0. The
    // position limit keeps left plus width far inside the int range.
    return QRect(std::clamp(left, -farOut, farOut), std::clamp(top, -farOut, farOut), std::clamp(width, 0, maxSide),
                 std::clamp(height, 0, maxSide));
}

// Graphic controls have no window of their own: they lie below every windowed sibling,
// whatever the order in which they were placed. Children are stacked bottom first, so
// each parent's children are its graphic controls, then its windowed ones; the lowest
// windowed child of each parent is remembered so that placing a control costs no scan.
// A parent's entry goes with the parent. The map is never destroyed: widgets may outlive
// the statics.
static std::unordered_map<QWidget*, QPointer<QWidget>>& LowestWindowedOf() {
    static auto* lowest = new std::unordered_map<QWidget*, QPointer<QWidget>>;
    return *lowest;
}

static QPointer<QWidget>& RememberedLowest(QWidget* parent) {
    auto [entry, made] = LowestWindowedOf().try_emplace(parent);
    if (made) QObject::connect(parent, &QObject::destroyed, [parent] { LowestWindowedOf().erase(parent); });
    return entry->second;
}

size_t RememberedStackingParents() { return LowestWindowedOf().size(); }

static TControl* LinkedControl(QObject* o) {
    auto* link = dynamic_cast<LinkBase*>(o);
    return link ? link->control : nullptr;
}

// The lowest windowed child of parent other than except; null when it has none.
static QWidget* LowestWindowed(QWidget* parent, QWidget* except) {
    QPointer<QWidget>& cached = RememberedLowest(parent);
    if (cached && cached != except && cached->parentWidget() == parent && LinkedControl(cached)) return cached;
    cached = nullptr;
    const QObjectList& children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        TControl* other = child && child != except ? LinkedControl(child) : nullptr;
        if (!other) continue;
        if (other->IsGraphic()) break;
        cached = child;
    }
    return cached;
}

// After w was placed on top of its siblings: a graphic control goes down to the top of the
// graphic ones.
static void KeepGraphicControlsBelow(QWidget* w, TControl* c) {
    if (!c->IsGraphic()) return;
    if (QWidget* lowest = LowestWindowed(w->parentWidget(), w)) w->stackUnder(lowest);
}

void StackOnTop(TControl* c, QWidget* w) {
    if (!w->parentWidget()) return;
    QPointer<QWidget>& cached = RememberedLowest(w->parentWidget());
    if (cached == w) cached = nullptr;
    w->raise();
    KeepGraphicControlsBelow(w, c);
}

void StackAtBottom(TControl* c, QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (!parent) return;
    if (dynamic_cast<TGraphicControl*>(c)) {
        w->lower();
        return;
    }
    // A windowed control goes down to the bottom of the windowed ones; the only one stays
    // above the graphic controls.
    QWidget* lowest = LowestWindowed(parent, w);
    if (lowest) w->stackUnder(lowest);
    else w->raise();
    RememberedLowest(parent) = w;
}

namespace {
// Parent for the next widget to be built, handed over through this variable and valid for one
// widget only.
QWidget* NewWidgetParent = nullptr;
}

void SetNewWidgetParent(QWidget* parent) { NewWidgetParent = parent; }

// Reading it also clears it, so widgets created inside the new one do not take the same parent.
QWidget* TakeNewWidgetParent() { return std::exchange(NewWidgetParent, nullptr); }

void NewWidgetPlaced(QWidget* w, TControl* c) {
    // Drops a parent that the widget's construction did not take, before it can reach an unrelated
    // widget.
    NewWidgetParent = nullptr;
    if (w->parentWidget()) KeepGraphicControlsBelow(w, c);
}

QWidget* TControlImpl::ParentClient(TControl* c) {
    TWinControl* parent = c->parent_;
    if (c->IsForm() || !parent || !parent->Impl()) return nullptr;
    return parent->ClientImpl()->client;
}

void TControlImpl::Attach(TControl* c) {
    TControlImpl* impl = c->impl_;
    if (!impl || !impl->widget || c->IsForm()) return;
    QWidget* w = impl->widget;
    QWidget* target = ParentClient(c);
    if (w->parentWidget() != target) {
        w->hide();
        w->setParent(target);
        if (target) KeepGraphicControlsBelow(w, c);
        // what it took from its old parent, if anything, is now the new parent's
        c->ApplyFont();
        c->ApplyColor();
    }
    if (target) {
        w->setGeometry(GeometryOf(c->left_, c->top_, c->width_, c->height_));
        w->setVisible(c->visible_);
    }
}

void BackendAttach(TControl* control) { TControlImpl::Attach(control); }

QWidget* WidgetOf(TControl* control) { return control->HandleNeeded()->widget; }

QWidget* ClientWidgetOf(TControl* control) {
    if (TWinControl* w = control->AsWinControl()) return w->ClientImpl()->client;
    return WidgetOf(control);
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
    switch (cursor) {
        case crNone: return Qt::BlankCursor;
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crSizeNESW: return Qt::SizeBDiagCursor;
        case crSizeNS: return Qt::SizeVerCursor;
        case crSizeNWSE: return Qt::SizeFDiagCursor;
        case crSizeWE: return Qt::SizeHorCursor;
        case crUpArrow: return Qt::UpArrowCursor;
        case crHourGlass:
        case crSQLWait: return Qt::WaitCursor;
        case crDrag:
        case crMultiDrag: return Qt::DragCopyCursor;
        case crNoDrop:
        case crNo: return Qt::ForbiddenCursor;
        case crHSplit: return Qt::SplitHCursor;
        case crVSplit: return Qt::SplitVCursor;
        case crAppStart: return Qt::BusyCursor;
        case crHelp: return Qt::WhatsThisCursor;
        case crHandPoint: return Qt::PointingHandCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        // Cursor numbers without a counterpart above show the arrow.
        default: return Qt::ArrowCursor;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Letters and digits map to their ASCII codes and function keys by distance, so F5 gives VK_F1 +
// 4. The result is 0 for a key without a match here, which callers have to expect.
uint16_t VirtualKeyOf(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint16_t>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<uint16_t>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; here it is Tab, and the shift state tells them
        // apart.
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_CapsLock: return VK_CAPITAL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}
