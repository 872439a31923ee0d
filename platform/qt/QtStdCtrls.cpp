// Qt side of the label, the push button, the edit, the list box and the memo.
#include "QtCommon.h"

#include "StdCtrls.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <limits>
#include <utility>

namespace {

class LabelWidget : public Linked<QLabel> {
public:
    explicit LabelWidget(TLabel* label) : Linked<QLabel>(label) {
        // Keeps Qt from guessing the format: a caption that looks like HTML is shown as typed.
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setWordWrap(false);
    }
};

// Raises Click through nextCheckState rather than a signal. In a mouse release, event raises
// depth_ to 1, nextCheckState finds it above 0 and marks the click as pending, and event raises it
// when depth_ is back at 0.
class ButtonWidget : public Linked<QPushButton> {
public:
    explicit ButtonWidget(TButton* button) : Linked<QPushButton>(button) { clickEvents = false; }

protected:
    // Qt calls this on every click of a push button (mouse, Space, access key), before it
    // draws the button up again and tells of the click. A click that an event of the
    // button's own made is raised once Qt is done with that event, as Qt's own notice
    // would be; one made by a call from outside is raised at once. (A connection per
    // button would cost more memory than the button's own widget data.)
    void nextCheckState() override {
        if (depth_ > 0)
            clickPending_ = true;
        else
            RaiseClick();
    }
    bool event(QEvent* e) override {
        DispatchScope scope(this);  // a button freed by its click goes once Qt is done with it
        ++depth_;
        const bool result = Linked<QPushButton>::event(e);
        --depth_;
        // Nested events leave the click to the outermost one. The mark is cleared before the click
        // is raised, so events that the click handler sets off don't raise it a second time.
        if (depth_ == 0 && std::exchange(clickPending_, false)) RaiseClick();
        return result;
    }

private:
    void RaiseClick() {
        if (TControl* c = control) Guard([&] { c->Click(); });
    }
    int depth_ = 0;  // events of this button being handled, nested ones included
    bool clickPending_ = false;
};

class EditWidget : public Linked<QLineEdit> {
public:
    explicit EditWidget(TEdit* edit) : Linked<QLineEdit>(edit) {
        // The box keeps every character it is given.
        setMaxLength(std::numeric_limits<int>::max());
        // textEdited reports the user's changes only, not those made by setText, so ApplyText can
        // write to the box without an echo.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            auto* e = static_cast<TEdit*>(control);
            if (!e) return;
            const std::string t = FromQString(text);
            Guard([&] { e->TextEdited(t); });
        });
    }
};


// Keeps no copy of the strings: Qt asks for rows and the model reads them from the list box. Any
// change to the items or their height must therefore be followed by Reset, or the view works with
// stale row counts and sizes.
class StringsModel : public QAbstractListModel {
public:
    explicit StringsModel(TListBox* list, QObject* parent) : QAbstractListModel(parent), list_(list) {}
    void Detach() {
        beginResetModel();
        list_ = nullptr;
        endResetModel();
    }
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: a valid parent is an item, and items have no children.
        return (parent.isValid() || !list_) ? 0 : list_->Items().Count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!list_ || !index.isValid() || index.row() >= list_->Items().Count()) return QVariant();
        if (role == Qt::DisplayRole) return ToQString(list_->Items()[index.row()]);
        // Only the height counts here; the width is left at 0. Since the view is told that all
        // items are equally high, it needn't ask for each one.
        if (role == Qt::SizeHintRole) return QSize(0, list_->ItemHeight());
        return QVariant();
    }

private:
    TListBox* list_;
};

class ListWidget : public Linked<QListView> {
public:
    explicit ListWidget(TListBox* list) : Linked<QListView>(list) {
        handleFlags = hfHover | hfTip;
        // Without tracking, Qt sends mouse moves only while a button is held, which hovering can't
        // use.
        viewport()->setMouseTracking(true);
        model = new StringsModel(list, this);
        setModel(model);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    StringsModel* model;

protected:
    bool viewportEvent(QEvent* e) override {
        // In a scrolling view the mouse events go to the viewport, not to the widget itself, so
        // they are caught here. Qt's own handling is passed along as a callback.
        return HandleEvent(viewport(), this, e, hfMouse, [&] { return QListView::viewportEvent(e); });
    }
};

ListWidget* ListOf(const TListBox* l) { return WidgetAs<ListWidget>(l); }

class MemoWidget : public Linked<QPlainTextEdit> {
public:
    explicit MemoWidget(TMemo* memo) : Linked<QPlainTextEdit>(memo) {
        handleFlags = hfHover | hfTip;
        viewport()->setMouseTracking(true);
        // Unlike textEdited of the one-line box, textChanged also fires when the program sets the
        // text. The pushing flag tells the two apart, so lines coming from the control aren't
        // reported back to it.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (pushing) return;
            auto* m = static_cast<TMemo*>(control);
            if (!m) return;
            QStringList parts = toPlainText().split(QChar('\n'));
            // The line after a final line break is not a line of its own.
            if (parts.size() > 1 && parts.back().isEmpty()) parts.removeLast();
            // Empty text splits into one empty part, but stands for no lines at all.
            if (parts.size() == 1 && parts[0].isEmpty()) parts.clear();
            std::vector<std::string> lines;
            lines.reserve(static_cast<size_t>(parts.size()));
            for (const QString& p : parts) lines.push_back(FromQString(p));
            Guard([&] { m->TextEdited(lines); });
        });
    }
    bool pushing = false;

    void Push(const std::vector<std::string>& lines) {
        QString text;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Breaks go between lines only, so two lines give one break and no trailing one.
            if (i) text += QChar('\n');
            text += ToQString(lines[i]);
        }
        pushing = true;
        setPlainText(text);
        pushing = false;
    }

protected:
    bool viewportEvent(QEvent* e) override {
        return HandleEvent(viewport(), this, e, hfMouse, [&] { return QPlainTextEdit::viewportEvent(e); });
    }
};

MemoWidget* MemoOf(const TMemo* m) { return WidgetAs<MemoWidget>(m); }

void SetBaseColor(QWidget* w, TColor color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ToQColor(color));
    w->setPalette(pal);
}

}  // namespace

// ---- TLabel ----

TControlImpl* TLabel::CreateImpl() { return NewImpl<LabelWidget>(this); }

void TLabel::ApplyText() { WidgetAs<LabelWidget>(this)->setText(DisplayText(Caption())); }

void TLabel::ApplyColor() {
    QWidget* w = Impl()->widget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(Color()));
    w->setPalette(pal);
    // A transparent label doesn't fill its background, so its parent shows through; the colour is
    // kept in the palette for when it turns opaque.
    w->setAutoFillBackground(!transparent_);
}

TPoint TLabel::TextExtent() const {
    // A label may be measured before any widget exists, and font metrics need the application
    // object.
    EnsureQtApplication();
    const QFontMetrics metrics(ToQFont(Font()));
    QString text = DisplayText(Caption());
    // An empty caption is measured as one blank, as on the desktop.
    if (text.isEmpty()) text = QStringLiteral(" ");
    // The empty rectangle sets no limit: without a wrap flag the text keeps its full width, and
    // only line breaks in the caption add height. Trailing blanks are counted as well.
    const QRect r = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextIncludeTrailingSpaces, text);
    return TPoint{r.width(), r.height()};
}

// ---- TButton ----

TControlImpl* TButton::CreateImpl() { return NewImpl<ButtonWidget>(this); }

void TButton::ApplyText() { WidgetAs<ButtonWidget>(this)->setText(DisplayText(Caption())); }

// ---- TEdit ----

TControlImpl* TEdit::CreateImpl() { return NewImpl<EditWidget>(this); }

void TEdit::ApplyAll() {
    TWinControl::ApplyAll();
    // The setter stores the value and styles the widget if there is one. Calling it again here
    // brings in a value set before the widget was made.
    SetCtl3D(ctl3D_);
}

void TEdit::ApplyText() {
    EditWidget* w = WidgetAs<EditWidget>(this);
    const QString text = ToQString(Text());
    // setText moves the cursor to the end and drops the selection and undo history, so equal text
    // is not written again.
    if (w->text() != text) w->setText(text);
}

void TEdit::ApplyColor() {
    QWidget* w = Impl()->widget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ToQColor(Color()));
    w->setPalette(pal);
}

void TEdit::SetCtl3D(bool v) {
    ctl3D_ = v;
    // A flat border: a one-pixel line instead of the sunken frame.
    if (EditWidget* w = WidgetAs<EditWidget>(this)) w->setStyleSheet(v ? QString() : QStringLiteral("QLineEdit { border: 1px solid palette(dark); }"));
}

// ---- TListBox ----

TControlImpl* TListBox::CreateImpl() { return NewImpl<ListWidget>(this); }

void TListBox::ApplyColor() { SetBaseColor(Impl()->widget, Color()); }

void TListBox::ApplyAll() {
    TWinControl::ApplyAll();
    // Brings in a selection made while there was no widget to show it.
    if (itemIndex_ >= 0) SetItemIndex(itemIndex_);
}

void TListBox::ItemsChanged() {
    // Resetting the model also clears the view's selection, which the stored index then follows.
    if (ListWidget* w = ListOf(this)) w->model->Reset();
    itemIndex_ = -1;
}

void TListBox::SetItemHeight(int height) {
    itemHeight_ = height;
    if (ListWidget* w = ListOf(this)) w->model->Reset();
}

int TListBox::ItemIndex() const {
    ListWidget* w = ListOf(this);
    if (!w) return itemIndex_;
    QModelIndex i = w->selectionModel()->currentIndex();
    // The current row and the selected row are separate in Qt. SetItemIndex with -1 clears the
    // selection but leaves the current row, so a row counts only if it is selected too.
    return i.isValid() && w->selectionModel()->isSelected(i) ? i.row() : -1;
}

void TListBox::SetItemIndex(int index) {
    // An index outside the list means no selection: with 3 items, 0 to 2 are kept and 3 becomes
    // -1.
    itemIndex_ = (index >= 0 && index < items_.Count()) ? index : -1;
    ListWidget* w = ListOf(this);
    if (!w) return;
    if (itemIndex_ < 0)
        w->selectionModel()->clearSelection();
    else
        w->selectionModel()->setCurrentIndex(w->model->index(itemIndex_), QItemSelectionModel::ClearAndSelect);
}

int TListBox::TopIndex() const {
    ListWidget* w = ListOf(this);
    if (!w) return 0;
    // Asks which row lies just inside the top left corner; an empty list has none there and gives
    // 0.
    QModelIndex i = w->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

// ---- TMemo ----

TControlImpl* TMemo::CreateImpl() { return NewImpl<MemoWidget>(this); }

void TMemo::ApplyAll() {
    TWinControl::ApplyAll();
    MemoWidget* w = MemoOf(this);
    // The stored lines and settings go to the new widget. Push doesn't trigger TextEdited, so
    // filling the memo isn't taken for typing.
    w->Push(lines_.Lines());
    SetScrollBars(scrollBars_);
    SetWantTabs(wantTabs_);
    SetWordWrap(wordWrap_);
    SetReadOnly(readOnly_);
}

void TMemo::ApplyColor() { SetBaseColor(Impl()->widget, Color()); }

void TMemo::LinesAssigned() {
    if (MemoWidget* w = MemoOf(this)) w->Push(lines_.Lines());
    // Push silences the widget's own notice, so the change is announced here, and also when there
    // is no widget yet.
    if (OnChange) OnChange(this);
}

void TMemo::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    MemoWidget* w = MemoOf(this);
    if (!w) return;
    bool h = style == ssHorizontal || style == ssBoth;
    bool v = style == ssVertical || style == ssBoth;
    // The bars are either always shown or never, not as needed, so the text area keeps its size
    // while the text grows.
    w->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWantTabs(bool v) {
    wantTabs_ = v;
    // Inverted: Qt's setting says that Tab moves the focus, which is the case when the memo
    // doesn't want tabs.
    if (MemoWidget* w = MemoOf(this)) w->setTabChangesFocus(!v);
}

void TMemo::SetWordWrap(bool v) {
    wordWrap_ = v;
    if (MemoWidget* w = MemoOf(this))
        w->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetReadOnly(bool v) {
    readOnly_ = v;
    if (MemoWidget* w = MemoOf(this)) w->setReadOnly(v);
}
