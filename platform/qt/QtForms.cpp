// Qt side of TForm and TApplication.
#include "QtCommon.h"
#include "QtFonts.h"

#include "Backend.h"

#include "Dialogs.h"
#include "Forms.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QScrollArea>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <QToolTip>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FormWidget;

// Qt gives a window with an empty title the application's name on X11; the desktop
// shows an empty title. Clears the window's name properties after Qt set them.
void ClearX11Title(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // A window not yet created is left alone, because winId below would force its creation.
    // showEvent calls this again once the window exists.
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->windowTitle().isEmpty()) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn) return;
    auto atom = [conn](const char* name) {
        // Waits for the server's answer. The reply is allocated by xcb and has to be freed here;
        // without one the atom is none.
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    auto id = static_cast<xcb_window_t>(window->winId());
    // Replacing the property with zero elements leaves it present but empty. Both the UTF-8 name
    // and the older WM_NAME are emptied, since a window manager may read either.
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, 0, "");
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    // xcb only queues the requests; the flush sends them now instead of with some later traffic.
    xcb_flush(conn);
}

// True when the focus lies in a control on this window, false when the form's own widget has it.
// This splits the key handling: FormWidget::event takes keys in the second case, KeyPreviewFilter
// in the first.
bool FocusInChildControl(QWidget* window) {
    QWidget* f = QApplication::focusWidget();
    if (!f || f->window() != window) return false;
    TControl* c = ControlOfWidget(f);
    return c && c != ControlOfWidget(window);
}

// Finds the one-byte character for OnKeyPress and returns false for a key that has none. The named
// keys are settled first, so both Return and the keypad's Enter give 13, whatever text Qt attaches
// to them.
bool CharOfKey(QKeyEvent* ke, char& ch) {
    switch (ke->key()) {
        case Qt::Key_Escape: ch = 27; return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: ch = 13; return true;
        case Qt::Key_Backspace: ch = 8; return true;
        case Qt::Key_Tab: ch = 9; return true;
        // Turned away before the text is looked at, so Delete never counts as a typed character.
        case Qt::Key_Delete: return false;
        default: break;
    }
    QString t = ke->text();
    if (t.isEmpty()) return false;
    std::string s = FromQString(t.left(1));
    // A '?' after the conversion that wasn't a '?' before it stands for a character the target
    // encoding lacks, and counts as no character.
    if (s.empty() || (s[0] == '?' && t[0] != QChar('?'))) return false;
    ch = s[0];
    return true;
}

// Key event for the form: OnKeyDown, then OnKeyPress with the character. True when a
// handler swallowed the key (set it to 0).
bool FormKey(TForm* f, QKeyEvent* ke) {
    uint16_t key = VirtualKeyOf(ke->key());
    TShiftState shift = ShiftOf(ke->modifiers(), Qt::NoButton);
    if (ke->type() == QEvent::KeyRelease) {
        if (key) f->DoKeyUp(key, shift);
        return key == 0;
    }
    // A key handler may free the form. The weak reference is tested between the two calls, and a
    // form that is gone counts as having swallowed the key, so nobody goes on with it.
    TWeak<TForm> alive(f);
    if (key && !f->DoKeyDown(key, shift)) return true;
    if (!alive) return true;
    char ch = 0;
    if (CharOfKey(ke, ch) && !f->DoKeyPress(ch)) return true;
    return false;
}

// The top-level window of a form. It holds a scroll area, which holds the client widget where the
// controls live. Changes the user makes to the window flow back to the form through
// SyncFromWindow; changes made by the form come in through ApplyBounds, with applying set.
class FormWidget : public Linked<QWidget> {
public:
    explicit FormWidget(TForm* f) : Linked<QWidget>(f) {
        handleFlags = 0;
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    TForm* form() const { return static_cast<TForm*>(control); }
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
    // Set while ApplyBounds moves and resizes the window. Without it the resulting events would
    // report half-applied bounds back to the form.
    bool applying = false;
    bool maskPending = false;

    // Gathers requests: however many arrive before the event loop runs again, the mask is computed
    // once. The flag is cleared before the work, so a request made during it schedules a new
    // round.
    void ScheduleMask() {
        if (maskPending) return;
        maskPending = true;
        QPointer<FormWidget> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            self->maskPending = false;
            Guard([&] {
                if (TForm* f = self->form()) f->ApplyTransparency();
            });
        });
    }

    void SyncFromWindow() {
        TForm* f = form();
        if (!f || applying) return;
        // The position is that of the window with its frame, while the size is that of the area
        // inside the frame.
        Guard([&] { f->SyncBoundsFromWindow(pos().x(), pos().y(), width(), height()); });
    }

protected:
    bool event(QEvent* e) override {
        // Handlers run from here may release the form; the scope puts off freeing this widget
        // until Qt is done with the event.
        DispatchScope scope(this);
        TForm* f = form();
        if (f) {
            switch (e->type()) {
                case QEvent::Close:
                    // Ignoring the event keeps Qt from hiding the window; what happens to the form
                    // is left to CloseRequested.
                    e->ignore();
                    Guard([&] { f->CloseRequested(); });
                    return true;
                case QEvent::KeyPress:
                case QEvent::KeyRelease:
                    // With the focus in a child control, a key arriving here has been passed up by
                    // that control, so the form's handlers aren't run for it.
                    if (!FocusInChildControl(this)) {
                        Guard([&] { FormKey(f, static_cast<QKeyEvent*>(e)); });
                        return true;
                    }
                    break;
                case QEvent::WindowActivate:
                    Guard([&] { f->DoActivate(true); });
                    break;
                case QEvent::WindowDeactivate:
                    Guard([&] { f->DoActivate(false); });
                    break;
                default:
                    break;
            }
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // During ApplyBounds the scroll area is left alone, as that method sets its geometry
        // itself.
        if (scroll && !applying) scroll->setGeometry(rect());
        SyncFromWindow();
        // The mask was computed from the old picture and size, so it has to be made again.
        if (form() && form()->TransparentColor()) ScheduleMask();
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        SyncFromWindow();
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        // Only now is there sure to be a native window whose title can be cleared; an earlier
        // ApplyText may have found none.
        ClearX11Title(this);
        if (form() && form()->TransparentColor()) ScheduleMask();
    }
};

// The scrolled surface of the form and the parent area of its controls. The form's paint handler
// runs after Qt's own painting, so what it draws ends up on top of the background.
class ClientWidget : public Linked<QWidget> {
public:
    explicit ClientWidget(TForm* f) : Linked<QWidget>(f) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        QWidget::paintEvent(e);
        if (auto* f = static_cast<TForm*>(control)) Guard([&] { f->DoPaint(); });
    }
};

FormWidget* FormWidgetOf(const TForm* f) { return WidgetAs<FormWidget>(f); }

// Key preview: the form sees the keys of its focused control first.
class KeyPreviewFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Installed on the application, this filter sees every event of every object, so the cheap
        // test on the type comes first.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* w = qobject_cast<QWidget*>(o);
        // Qt offers an unhandled key to the parent widgets in turn. Accepting only the focused
        // widget lets the form preview each key once.
        if (!w || w != QApplication::focusWidget()) return false;
        auto* fw = dynamic_cast<FormWidget*>(w->window());
        if (!fw || !fw->form() || !fw->form()->KeyPreview() || !FocusInChildControl(fw)) return false;
        DispatchScope scope(fw);
        bool swallowed = false;
        TForm* f = fw->form();
        Guard([&] { swallowed = FormKey(f, static_cast<QKeyEvent*>(e)); });
        // True stops the event here, so the focused control never sees a key that the form
        // swallowed.
        return swallowed;
    }
};

// Looks at every event of the program: installed once a form previews keys.
bool KeyPreviewWanted = false;
QPointer<KeyPreviewFilter> KeyPreview;

void InstallKeyPreview() {
    if (!KeyPreviewWanted || KeyPreview || !QApplication::instance()) return;
    KeyPreview = new KeyPreviewFilter(qApp);
    qApp->installEventFilter(KeyPreview);
}

// CustomizeWindowHint turns off Qt's default decorations, so just the listed ones appear. All
// buttons depend on the system menu: without biSystemMenu, a form with biMinimize and biMaximize
// still gets a bare title bar.
Qt::WindowFlags FormWindowFlags(TFormBorderStyle style, TBorderIcons icons) {
    bool sys = (icons & biSystemMenu) != 0;
    bool minBox = sys && (icons & biMinimize);
    bool maxBox = sys && (icons & biMaximize);
    bool help = sys && (icons & biHelp);
    Qt::WindowFlags f;
    switch (style) {
        case bsNone:
            return Qt::Window | Qt::FramelessWindowHint;
        case bsToolWindow:
        case bsSizeToolWin:
            f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (sys) f |= Qt::WindowCloseButtonHint;
            return f;
        case bsDialog:
            f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (sys) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (help) f |= Qt::WindowContextHelpButtonHint;
            return f;
        default:
            f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (sys) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (minBox) f |= Qt::WindowMinimizeButtonHint;
            if (maxBox) f |= Qt::WindowMaximizeButtonHint;
            // The help button is shown only where neither minimize nor maximize is; a dialog,
            // which has neither, takes it above without this test.
            if (help && !minBox && !maxBox) f |= Qt::WindowContextHelpButtonHint;
            return f;
    }
}

bool FixedSize(TFormBorderStyle style) {
    return style == bsSingle || style == bsDialog || style == bsToolWindow;
}

// QApplication keeps a reference to the count and the pointer array for its whole life, so they
// live here and not on the stack of Initialize.
int g_argc = 0;
std::vector<std::string> g_args;
std::vector<char*> g_argv;

}  // namespace

// ---- TForm ----

TControlImpl* TForm::CreateImpl() {
    EnsureQtApplication();
    auto* impl = new TControlImpl;
    auto* fw = new FormWidget(this);
    auto* sa = new QScrollArea(fw);
    sa->setFrameShape(QFrame::NoFrame);
    sa->setWidgetResizable(false);
    sa->setFocusPolicy(Qt::NoFocus);
    sa->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sa->viewport()->setAutoFillBackground(false);
    // The scroll area asks for the touch pan gesture; while any widget asks for a gesture,
    // Qt runs every event of every widget through its gesture filter.
    sa->viewport()->ungrabGesture(Qt::PanGesture);
    auto* cw = new ClientWidget(this);
    sa->setWidget(cw);
    cw->setAutoFillBackground(true);
    fw->scroll = sa;
    fw->content = cw;
    impl->widget = fw;
    impl->client = cw;
    impl->links[0] = fw;
    impl->links[1] = cw;
    return impl;
}

TControlImpl* TForm::ClientImpl() { return HandleNeeded(); }

// Flags go first because changing them can hide and recreate the window. The scroll range comes
// last and measures the children once the rest is applied.
void TForm::ApplyAll() {
    ApplyWindowFlags();
    ApplyOpacity();
    TWinControl::ApplyAll();
    UpdateScrollRange();
}

void TForm::ApplyWindowFlags() {
    FormWidget* fw = FormWidgetOf(this);
    bool wasVisible = fw->isVisible();
    Qt::WindowFlags flags = FormWindowFlags(borderStyle_, borderIcons_);
    // Setting flags hides a visible window, so it is done only for a real change, and the window
    // is shown again afterwards.
    if (fw->windowFlags() != flags) {
        fw->setWindowFlags(flags);
        ApplyBounds();
        if (wasVisible) fw->show();
    } else {
        ApplyBounds();
    }
}

void TForm::ApplyBounds() {
    FormWidget* fw = FormWidgetOf(this);
    fw->applying = true;
    QSize cs(ClientWidth(), ClientHeight());
    if (FixedSize(borderStyle_)) {
        fw->setFixedSize(cs);
    } else {
        // Lifts the limits that an earlier fixed-size style left behind; otherwise resize would
        // stay clamped to the old size.
        fw->setMinimumSize(0, 0);
        fw->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        fw->resize(cs);
    }
    // In the other cases no position is sent, which leaves the placing to others, such as the
    // window manager.
    if (posExplicit_ || placed_ || position_ == poDesigned || position_ == poDefaultSizeOnly)
        fw->move(left_, top_);
    fw->scroll->setGeometry(0, 0, cs.width(), cs.height());
    fw->applying = false;
    UpdateScrollRange();
}

void TForm::UpdateScrollRange() {
    FormWidget* fw = FormWidgetOf(this);
    if (!fw) return;
    QSize vs(ClientWidth(), ClientHeight());
    Qt::ScrollBarPolicy policy = autoScroll_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    fw->scroll->setHorizontalScrollBarPolicy(policy);
    fw->scroll->setVerticalScrollBarPolicy(policy);
    if (autoScroll_) {
        // The client widget is never smaller than the view and grows to reach the farthest child.
        // With a view of 300 by 200 and children reaching 250 by 500 it becomes 300 by 500, and a
        // vertical bar appears.
        TPoint ext = ChildExtent();
        fw->content->resize(std::max(vs.width(), ext.X), std::max(vs.height(), ext.Y));
    } else {
        fw->content->resize(vs);
    }
}

void TForm::ApplyVisible() {
    FormWidget* fw = FormWidgetOf(this);
    if (!Visible()) {
        fw->hide();
        return;
    }
    // Buttons ask their parent for a new layout when they are polished; polished while the
    // window is still hidden, n of them don't post n requests that Qt compares with every
    // pending event (n^2 with n widgets).
    if (fw->isHidden()) QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    switch (windowState_) {
        case wsMinimized: fw->showMinimized(); break;
        case wsMaximized: fw->showMaximized(); break;
        default: fw->show(); break;
    }
}

void TForm::ApplyText() {
    FormWidget* fw = FormWidgetOf(this);
    fw->setWindowTitle(TitleText(Caption()));
    // Must follow setWindowTitle, which writes the name properties again.
    ClearX11Title(fw);
}

void TForm::ApplyColor() {
    FormWidget* fw = FormWidgetOf(this);
    TControlImpl::PinChildLooks(this);
    QPalette pal = fw->palette();
    pal.setColor(QPalette::Window, ToQColor(Color()));
    fw->setPalette(pal);
    fw->setAutoFillBackground(true);
    // The client area takes the colour from the window: with no palette set of its own,
    // the controls in it that set none share one palette (and the style's cached
    // pictures drawn with it).
    fw->content->setAutoFillBackground(true);
    // The new background may match or stop matching the transparent colour, so the window's shape
    // can change.
    if (transparentColor_) fw->ScheduleMask();
}

void TForm::ApplyOpacity() {
    // Maps 0 to 255 onto 0.0 to 1.0: a value of 128 gives about 0.5. Without blending the window
    // is fully opaque, whatever value is stored.
    FormWidgetOf(this)->setWindowOpacity(alphaBlend_ ? alphaBlendValue_ / 255.0 : 1.0);
}

void TForm::ApplyTransparency() {
    FormWidget* fw = FormWidgetOf(this);
    if (!fw) return;
    if (!transparentColor_) {
        fw->clearMask();
        return;
    }
    if (!fw->isVisible()) return;  // applied once shown
    // The shape comes from the form's drawn picture, children included. RGB32 gives each pixel
    // full alpha, so the comparison with the wanted colour rests on the colour alone.
    QImage img = fw->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The mask image holds white (color0 of a bitmap) where the colour matches, black
    // (color1, inside the region) elsewhere.
    QImage mask = img.createMaskFromColor(ToQColor(transparentColorValue_).rgb(), Qt::MaskInColor);
    fw->setMask(QRegion(QBitmap::fromImage(mask)));
}

void TForm::Repaint() {
    TControl::Repaint();
    if (FormWidget* fw = FormWidgetOf(this))
        if (transparentColor_) fw->ScheduleMask();
}

void BackendRaiseWindow(TForm* form) {
    if (FormWidget* fw = FormWidgetOf(form)) fw->raise();
}

void BackendKeyPreviewNeeded() {
    KeyPreviewWanted = true;
    InstallKeyPreview();
}

void BackendActivateWindow(TForm* form) {
    if (FormWidget* fw = FormWidgetOf(form)) fw->activateWindow();
}

bool TForm::Active() const {
    FormWidget* fw = FormWidgetOf(this);
    return fw && fw->isActiveWindow();
}

// For a hidden form the state is only remembered; ApplyVisible uses it when the form is shown.
// Unlike there, the normal case calls showNormal, which also brings a minimized or maximized
// window back.
void TForm::SetWindowState(TWindowState state) {
    windowState_ = state;
    if (FormWidget* fw = FormWidgetOf(this)) {
        if (!fw->isVisible()) return;
        switch (state) {
            case wsMinimized: fw->showMinimized(); break;
            case wsMaximized: fw->showMaximized(); break;
            default: fw->showNormal(); break;
        }
    }
}

// ---- TApplication ----

void TApplication::Initialize(int argc, char** argv) {
    if (QApplication::instance()) return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        throw Exception("Cannot open a window: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)");
    StartFontConfiguration();
    g_args.clear();
    for (int i = 0; i < argc && argv; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
    if (g_args.empty()) g_args.emplace_back("tovak");
    g_argv.clear();
    for (std::string& a : g_args) g_argv.push_back(a.data());
    g_argv.push_back(nullptr);
    g_argc = static_cast<int>(g_args.size());
    new QApplication(g_argc, g_argv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    InstallKeyPreview();
    SetHintColor(hintColor_);
    SetTitle(title_);
}

bool TApplication::Initialized() const { return QApplication::instance() != nullptr; }

bool TApplication::Headless() const {
    if (!QApplication::instance()) return false;
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// The taskbar of an X desktop shows each window's own title; the application title goes
// to the application name (the window class that taskbars group by). The display name
// is left alone: Qt would append it to every window title.
void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (QApplication::instance() && !title.empty()) QCoreApplication::setApplicationName(ToQString(title));
}

void TApplication::SetHintColor(TColor color) {
    hintColor_ = color;
    if (!QApplication::instance()) return;
    QPalette pal = QToolTip::palette();
    pal.setColor(QPalette::ToolTipBase, ToQColor(color));
    pal.setColor(QPalette::ToolTipText, ToQColor(clInfoText));
    QToolTip::setPalette(pal);
}

namespace {
QEventLoop* g_loop = nullptr;
}

// Loops nest: each call remembers the loop around it and puts it back when its own ends, so g_loop
// is always the innermost one.
void BackendRunLoop() {
    EnsureQtApplication();
    FontConfigurationNeeded();
    QEventLoop loop;
    QEventLoop* outer = g_loop;
    g_loop = &loop;
    loop.exec();
    g_loop = outer;
}

void BackendQuitLoop() {
    // Ends just the innermost loop. With a second loop running inside the main one, the first call
    // ends the inner loop and a call after that ends the main one.
    if (g_loop) g_loop->exit(0);
}

void BackendProcessEvents() {
    FontConfigurationNeeded();
    if (QApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Finalize() {
    FontConfigurationNeeded();
    FlushReleases();
    DestroyComponents();
    mainForm_.reset();
    if (QApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ForgetConvertedFont();
        delete qApp;
    }
}

void BackendPostReleases() {
    EnsureQtApplication();
    // Queued, so the releases run from the event loop and not inside the handler that asked for
    // them, whose object may be among those released.
    QMetaObject::invokeMethod(
        qApp, [] { Guard([] { Application->FlushReleases(); }); }, Qt::QueuedConnection);
}
