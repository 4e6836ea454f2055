#include "input.h"
#include "uiguard.h"

#include <cmath>

#include "mainwindow.h"
#include "packedtoolbar.h"

#include "drawing/command_icons.h"
#include "drawing/atlas.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "instruments/keyboard.h"
#include "model/model.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>
#include <QWindow>

namespace lumi {

namespace {

constexpr int kTwipsPerPixel = 15;

// The pointer sprite: the current tool's glyph over the page, darkening it
// as the glyph picture's black does.  It reaches the screen only, never the
// page's backing picture, and shows only while the saved patch is valid
// (a repaint marks it stale, and the next move leaves it off).
class SpriteOverlay : public QWidget {
public:
    explicit SpriteOverlay(QWidget* page) : QWidget(page) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(page->rect());
        raise();
    }
    void place(int glyph, int x, int y) {
        if (glyph == glyph_ && x == x_ && y == y_) return;
        glyph_ = glyph;
        x_ = x;
        y_ = y;
        update();
    }
    int glyph() const { return glyph_; }
    QPoint centre() const { return {x_, y_}; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (glyph_ < 0 || model().Settings[S::CursorPatchInvalid] != 0) return;
        const QImage& img = glyphImage(glyph_);
        if (img.isNull()) return;
        QPainter p(this);
        const QSizeF size = img.deviceIndependentSize();
        p.drawImage(QPointF(x_ - std::floor(size.width() / 2), y_ - std::floor(size.height() / 2)), img);
    }

private:
    // Black on white in the glyph picture; white becomes see-through.
    const QImage& glyphImage(int g) {
        auto it = cache_.find(g);
        if (it != cache_.end()) return *it;
        QImage out;
        DrawingState& d = drawing();
        EnsureGlyphAtlas();
        const QRect r = g >= 0 && g <= kGlyphLast ? d.GlyphAtlas[static_cast<size_t>(g)] : QRect();
        if (d.pic5 && r.width() > 0 && r.height() > 0) {
            const QImage src = AtlasGlyphImage(r).convertToFormat(QImage::Format_ARGB32);
            out = QImage(src.size(), QImage::Format_ARGB32);
            out.setDevicePixelRatio(src.devicePixelRatio());
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    const QRgb c = src.pixel(x, y);
                    out.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), 255 - qGray(c)));
                }
        }
        return *cache_.insert(g, out);
    }

    int glyph_ = -1, x_ = 0, y_ = 0;
    QHash<int, QImage> cache_;
};

class MainInputWindow : public InputWindow {
public:
    MainInputWindow(QWidget* page, SpriteOverlay* sprite) : page_(page), sprite_(sprite) {}
    int cursorColumn() const override { return shellState().InputCursorColumn; }
    int cursorLine() const override { return shellState().InputCursorLine; }
    void setCursor(int column, int line) override {
        shellState().InputCursorColumn = column;
        shellState().InputCursorLine = line;
    }
    // Live entry: the keyboard window's key engine takes the keys.
    void keyboardKeyDown(int keyCode, int shift) override { FORMDZQ_KeyDown(keyCode, shift); }
    void keyboardKeyUp(int keyCode, int shift) override { FORMDZQ_KeyUp(keyCode, shift); }
    void setArrowPointer() override {
        if (page_) page_->setCursor(Qt::ArrowCursor);
    }
    void warpPointer(int x, int y) override {
        if (page_) QCursor::setPos(page_->mapToGlobal(QPoint(x, y)));
    }
    QRect glyphRect(int glyph) const override {
        EnsureGlyphAtlas();
        return glyph >= 0 && glyph <= kGlyphLast ? drawing().GlyphAtlas[static_cast<size_t>(glyph)] : QRect();
    }
    void showSprite(int glyph, int x, int y) override {
        if (sprite_) sprite_->place(glyph, x, y);
    }

private:
    QPointer<QWidget> page_;
    QPointer<SpriteOverlay> sprite_;
};

int buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::MiddleButton: return 4;
        default: return 0;
    }
}

int buttonsOf(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int shiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The page's mouse events and, on the window, every key event before the
// focused control sees it.
class PageInput : public QObject {
public:
    PageInput(Form1& window, QWidget* page) : QObject(page), window_(&window), page_(page) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        bool eaten = false;
        runGuarded([&] {
            if (o == page_)
                eaten = pageEvent(e);
            else if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
                keyEvent(static_cast<QKeyEvent*>(e));
        });
        return eaten;
    }

private:
    bool pageEvent(QEvent* e) {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                const double x = me->position().x() * kTwipsPerPixel, y = me->position().y() * kTwipsPerPixel;
                const int shift = shiftOf(me->modifiers());
                if (e->type() == QEvent::MouseButtonPress)
                    Form_MouseDown(buttonOf(me->button()), shift, x, y);
                else if (e->type() == QEvent::MouseButtonRelease)
                    Form_MouseUp(buttonOf(me->button()), shift, x, y);
                else if (e->type() == QEvent::MouseButtonDblClick)
                    // The window system reports the second click's press as
                    // the double click: press, release, double click, release.
                    Form_DblClick();
                else
                    Form_MouseMove(buttonsOf(me->buttons()), shift, x, y);
                window_->pageChanged();
                return true;
            }
            case QEvent::Leave:
                // Over the toolbars, the palette or the status bar the page's
                // sprite would stay where the pointer crossed the edge.
                Fanfuback();
                return false;
            case QEvent::Wheel:
                if (QScrollBar* bar = window_ ? window_->scrollBar() : nullptr) QCoreApplication::sendEvent(bar, e);
                return true;
            default:
                return false;
        }
    }

    void keyEvent(QKeyEvent* e) {
        // The lyrics entry's text boxes take the keys for themselves.
        if (!toolWindow().keyPreview || !window_ || !window_->loaded()) return;
        const int code = windowsKeyCode(*e);
        if (code == 0) return;
        const int shift = shiftOf(e->modifiers());
        if (e->type() == QEvent::KeyPress) {
            // Shift, Ctrl or Alt held at any press of the key makes it a chord until it is let go.
            int& chord = pressShift_[code];
            chord = e->isAutoRepeat() ? chord | shift : shift;
            Form_KeyDown(code, shift);
        } else if (!e->isAutoRepeat()) {
            // The normal mode acts on the release, when the modifier may be up
            // already: the release of a chord counts as held still.  A press
            // this filter never saw was taken by a menu shortcut, a chord too.
            const auto it = pressShift_.constFind(code);
            const int chord = it == pressShift_.cend() ? kTakenByShortcut : *it;
            pressShift_.remove(code);
            Form_KeyUp(code, shift | chord);
        }
        window_->pageChanged();
    }

    static constexpr int kTakenByShortcut = 2;
    // The modifiers of each key held down, by key code.
    QHash<int, int> pressShift_;

    QPointer<Form1> window_;
    QPointer<QWidget> page_;
};

struct CursorButton {
    const char* key;
    const char* text;
    const char* tooltip;
};
// The cursor toolbar's buttons, keyed by the words of the cursor control.
constexpr CursorButton kCursorButtons[] = {
    {"暂停", "‖", "暫停"},
    {"回头", "◀", "光標前移"},
    {"向后", "▶", "光標後移"},
    {"大回头", "|◀", "重新開始"},
    {"大向后", "▶|", "移動到最後"},
    {"上一行", "▲", "上一行"},
    {"下一行", "▼", "下一行"},
    {"打开节拍器", "♪", "打開節拍器"},
    {"停止节拍器", "×", "停止節拍器"},
    {"输入音符间距方式", "↔", "輸入音符間距方式"},
};

}  // namespace

int windowsKeyCode(const QKeyEvent& e) {
    const int k = e.key();
    const bool pad = e.modifiers() & Qt::KeypadModifier;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 65 + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return (pad ? 96 : 48) + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Asterisk: return pad ? 106 : 56;
        case Qt::Key_Slash: return pad ? 111 : 191;
        case Qt::Key_Plus: return pad ? 107 : 187;
        case Qt::Key_Minus: return pad ? 109 : 189;
        case Qt::Key_Period: return pad ? 110 : 190;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab: return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        // The shifted digits keep their key's code.
        case Qt::Key_ParenRight: return 48;
        case Qt::Key_Exclam: return 49;
        case Qt::Key_At: return 50;
        case Qt::Key_NumberSign: return 51;
        case Qt::Key_Dollar: return 52;
        case Qt::Key_Percent: return 53;
        case Qt::Key_AsciiCircum: return 54;
        case Qt::Key_Ampersand: return 55;
        case Qt::Key_ParenLeft: return 57;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon: return 186;
        case Qt::Key_Equal: return 187;
        case Qt::Key_Comma:
        case Qt::Key_Less: return 188;
        case Qt::Key_Underscore: return 189;
        case Qt::Key_Greater: return 190;
        case Qt::Key_Question: return 191;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde: return 192;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft: return 219;
        case Qt::Key_Backslash:
        case Qt::Key_Bar: return 220;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight: return 221;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl: return 222;
        default: return 0;
    }
}

void installPageInput(Form1& window, QWidget* page) {
    if (!page) return;
    resetInputState();
    page->setObjectName(QStringLiteral("Page"));
    page->setMouseTracking(true);
    auto* sprite = new SpriteOverlay(page);
    setInputWindow(std::make_shared<MainInputWindow>(page, sprite));
    auto* filter = new PageInput(window, page);
    page->installEventFilter(filter);
    // The key preview: the window's own events, before any control's.
    window.winId();
    if (QWindow* w = window.windowHandle()) w->installEventFilter(filter);

    if (QToolBar* bar = window.cursorToolbar()) {
        for (const CursorButton& b : kCursorButtons) {
            const QString key = QString::fromUtf8(b.key);
            QAction* a = bar->addAction(QString::fromUtf8(b.text));
            a->setObjectName(key);
            a->setToolTip(QString::fromUtf8(b.tooltip));
            a->setIcon(NamedIcon(key));
            QObject::connect(a, &QAction::triggered, bar, [key] { Toolbar2_ButtonClick(key); });
        }
        packToolBar(bar);
    }
}

}  // namespace lumi
