// Qt side of the tool bar, its buttons and the image lists' pictures.
#include "QtCommon.h"

#include "ComCtrls.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace {

class ToolButtonWidget : public Linked<QToolButton> {
public:
    explicit ToolButtonWidget(TToolButton* b) : Linked<QToolButton>(b) {
        // Clicks come from Qt's clicked signal alone; with this flag set, MouseSlots would call
        // Click a second time at the release.
        clickEvents = false;
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QToolButton::clicked, this, [this] {
            if (TControl* c = control) Guard([&] { c->Click(); });
        });
    }
};

QPixmap PictureOf(const TImageList* list, int index) {
    // A null pixmap stands for "no picture", which UpdateLook tests for.
    if (!list || index < 0 || index >= list->Count()) return QPixmap();
    QImage img(list->Width(), list->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < list->Height(); ++y)
        for (int x = 0; x < list->Width(); ++x) {
            TColor c = list->Pixel(index, x, y);
            // clNone marks a see-through pixel; any other colour is written opaque.
            img.setPixel(x, y, c == clNone ? qRgba(0, 0, 0, 0) : ToQColor(c).rgba());
        }
    return QPixmap::fromImage(img);
}

}  // namespace

TControlImpl* TToolButton::CreateImpl() { return NewImpl<ToolButtonWidget>(this); }

void TToolButton::ApplyAll() {
    TGraphicControl::ApplyAll();
    UpdateLook();
}

void TToolButton::ApplyText() { UpdateLook(); }

// Rebuilds the whole look from the button's own fields and its tool bar's settings, so it can be
// called after any change, in any order.
void TToolButton::UpdateLook() {
    if (!Impl()) return;
    auto* w = WidgetAs<ToolButtonWidget>(this);
    TToolBar* tb = ToolBar();
    // Separators and dividers show neither picture nor caption and are disabled below.
    bool gap = style_ == tbsSeparator || style_ == tbsDivider;
    QIcon icon;
    if (tb && !gap) {
        QPixmap normal = PictureOf(tb->Images(), imageIndex_);
        if (!normal.isNull()) {
            icon.addPixmap(normal, QIcon::Normal);
            QPixmap hot = PictureOf(tb->HotImages(), imageIndex_);
            // The picture under the mouse; without a hot one the normal picture is kept.
            icon.addPixmap(hot.isNull() ? normal : hot, QIcon::Active);
            QPixmap disabled = PictureOf(tb->DisabledImages(), imageIndex_);
            // When none is added, Qt derives a greyed picture from the normal one.
            if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
        }
        // Set from the list even when the index has no picture, so that buttons of one bar keep
        // the same icon size.
        if (tb->Images()) w->setIconSize(QSize(tb->Images()->Width(), tb->Images()->Height()));
    }
    w->setIcon(icon);
    bool captions = tb && tb->ShowCaptions() && !gap;
    w->setText(captions ? ToQString(Caption()) : QString());
    w->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Has to precede setChecked, which Qt ignores on a button that is not checkable.
    w->setCheckable(style_ == tbsCheck);
    w->setChecked(down_);
    w->setEnabled(Enabled() && !gap);
}

TControlImpl* TToolBar::CreateImpl() { return TWinControl::CreateImpl(); }

void TToolBar::ApplyAll() {
    TWinControl::ApplyAll();
    LayoutButtons();
}

// The image list's picture as a Qt pixmap (tests and the tool buttons).
QPixmap ImageListPixmap(const TImageList* list, int index) { return PictureOf(list, index); }
