/*
 * Puts the keyboard engine on screen as a Qt window. Menus, buttons, sliders, mouse and PC keys
 * call the engine's functions, and the engine answers through a WindowView that forwards to the
 * window and does nothing once the window is gone. The constructor only builds the controls;
 * load() installs the view, lets the engine load its settings, then starts the beat timer and the
 * key filter. closeEvent() undoes this in reverse, unless the engine refuses to close, and emits
 * unloaded(), which ends the modal loop. A small second dialog edits the beat velocities of one
 * metre.
 */
#include "keyboard_window.h"
#include "texts/interfacetexts.h"

#include "converter_window.h"
#include "recording.h"
#include "model/model.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/help.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace lumi {

namespace {

constexpr int kTw = 15;  // twips per pixel
QString u(const char* s) { return QString::fromUtf8(s); }
// Red is in the lowest byte: 12632256 is 0xC0C0C0 and gives the grey 192, 192, 192, while 255 is
// pure red.
QColor vbColour(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int fromQColor(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

KeyboardWindowHooks& hooks() {
    static KeyboardWindowHooks h;
    return h;
}

// The QPointer becomes null by itself when the window is deleted, so no caller can get a dangling
// window from it.
QPointer<FormDZQ>& windowStore() {
    static QPointer<FormDZQ> w;
    return w;
}

// The engine's view: the window while it lives, nothing afterwards.
class WindowView : public KeyboardView {
public:
    // Held through a QPointer, so a view the engine still keeps after the window is destroyed
    // turns its calls into no-ops.
    explicit WindowView(FormDZQ* w) : w_(w) {}
    void setKeyDown(int k, bool down) override { if (w_) w_->setKeyDown(k, down); }
    void setKeyFlat(int k, bool flat) override { if (w_) w_->setKeyFlat(k, flat); }
    void showSlider(Slider s, int value) override { if (w_) w_->showSlider(s, value); }
    void setSliderLabel(Slider s, const QString& t) override { if (w_) w_->setSliderLabel(s, t); }
    void setFirstSliderCaption(const QString& t) override { if (w_) w_->setFirstSliderCaption(t); }
    void setAccompButtonText(const QString& t) override { if (w_) w_->setAccompButtonText(t); }
    void setReplayButtonText(const QString& t) override { if (w_) w_->setReplayButtonText(t); }
    void setMenuChecked(const QString& n, bool on) override { if (w_) w_->setMenuChecked(n, on); }
    void setRecentCaptions(const QStringList& c) override { if (w_) w_->setRecentCaptions(c); }
    void setBackColor(int c) override { if (w_) w_->setBackColor(c); }
    void setControlsEnabled(bool on) override { if (w_) w_->setControlsEnabled(on); }
    void setTimerInterval(int ms) override { if (w_) w_->setTimerInterval(ms); }
    // The replay's loop passes through here; a short sleep keeps it from
    // spinning a core while it waits for its next event.
    void yield() override {
        // Input is delivered here, so button and key handlers can run in the middle of a replay. A
        // close request that arrives this way is answered by keyboardQueryUnload().
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(300);
    }

private:
    QPointer<FormDZQ> w_;
};

// The design index of each slider's caption label Label1(i).
constexpr int kCaptionIndex[kSliderCount] = {0, 1, 2, 3, 4, 5, 11, 6};
// In Slider order, like kCaptionIndex: entry 6 is the tempo caption with design index 11, entry 7
// the volume caption with design index 6.
const char* const kCaptions[kSliderCount] = {"音色選擇", "音高選擇", "音調選擇", "鍵盤方式",
                                             "伴奏節拍", "均衡調節", "速度選擇", "音量選擇"};

}  // namespace

void setKeyboardWindowHooks(KeyboardWindowHooks h) { hooks() = std::move(h); }

// ---------------------------------------------------------------------------
// Keys

KeyboardKeys::KeyboardKeys(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SSRibbon2"));
    // 11355 / 15 = 757 pixels wide and 1545 / 15 + 1 = 104 high, one pixel more than a white key.
    setFixedSize(11355 / kTw, 1545 / kTw + 1);
}

// The top is 0 and not the key's own top, because the widget itself is already placed at 2130
// twips. A white key becomes 23 x 103 pixels, a black one 23 x 55.
QRect KeyboardKeys::keyRect(int k) const {
    const KeyPlace p = keyPlace(k);
    return QRect(p.left / kTw, 0, p.width / kTw, p.height / kTw);
}

// Black keys overlap the white ones and are tested first, so a point in the overlap belongs to the
// black key. The test uses the full 23-pixel width, not the narrower shape that is painted.
// Returns -1 between or beside the keys.
int KeyboardKeys::keyAt(const QPoint& p) const {
    for (int k = kWhiteKeys; k < kKeyCount; ++k)
        if (keyRect(k).contains(p)) return k;
    for (int k = 0; k < kWhiteKeys; ++k)
        if (keyRect(k).contains(p)) return k;
    return -1;
}

// An index outside 0..50 is ignored and an unchanged state causes no repaint. Otherwise the key's
// rectangle plus a one-pixel margin is repainted, which also redraws the parts of neighbouring
// keys that lie in it.
void KeyboardKeys::setDown(int k, bool down) {
    if (k < 0 || k >= kKeyCount || down_[static_cast<size_t>(k)] == down) return;
    down_[static_cast<size_t>(k)] = down;
    update(keyRect(k).adjusted(-1, -1, 1, 1));
}

void KeyboardKeys::setFlat(int k, bool flat) {
    if (k < 0 || k >= kKeyCount || flat_[static_cast<size_t>(k)] == flat) return;
    flat_[static_cast<size_t>(k)] = flat;
    update(keyRect(k).adjusted(-1, -1, 1, 1));
}

// White keys are painted first and black keys over them; the other order would cover the black
// keys. Down and flat are separate states: both make the face grey, but a flat key keeps only its
// outline.
void KeyboardKeys::paintEvent(QPaintEvent*) {
    QPainter p(this);
    auto drawKey = [&](int k) {
        const bool black = isBlackKey(k);
        // Black keys are as wide as white ones in the design; drawn a little
        // narrower, the white keys between them stay visible.
        const QRect r = black ? keyRect(k).adjusted(3, 0, -3, 0) : keyRect(k);
        const bool down = down_[static_cast<size_t>(k)];
        const bool flat = flat_[static_cast<size_t>(k)];
        QColor face = black ? QColor(0, 0, 0) : QColor(255, 255, 255);
        if (down || flat) face = black ? QColor(80, 80, 80) : QColor(200, 200, 200);
        p.fillRect(r, face);
        p.setPen(QColor(0, 0, 0));
        // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so the rectangle is shrunk to keep the outline inside the key.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (flat) return;
        // The bevel of two pixels; a key that is down shows it inverted.
        const QColor light = black ? QColor(110, 110, 110) : QColor(255, 255, 255);
        const QColor dark = black ? QColor(20, 20, 20) : QColor(128, 128, 128);
        for (int i = 1; i <= 2; ++i) {
            // Each pass draws a ring one pixel further in: the first starts at offset 1, just
            // inside the outline, the second at offset 2.
            const QRect b = r.adjusted(i, i, -i - 1, -i - 1);
            p.setPen(down ? dark : light);
            p.drawLine(b.topLeft(), b.topRight());
            p.drawLine(b.topLeft(), b.bottomLeft());
            p.setPen(down ? light : dark);
            p.drawLine(b.bottomLeft(), b.bottomRight());
            p.drawLine(b.topRight(), b.bottomRight());
        }
    };
    for (int k = 0; k < kWhiteKeys; ++k) drawKey(k);
    for (int k = kWhiteKeys; k < kKeyCount; ++k) drawKey(k);
}

// The pressed key is remembered in mouseKey_, so the release goes to the same key even when the
// pointer has moved to another key or off the keyboard.
void KeyboardKeys::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    const int k = keyAt(e->position().toPoint());
    if (k < 0) return;
    mouseKey_ = k;
    SSRibbon2_Click(k);
}

void KeyboardKeys::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || mouseKey_ < 0) return;
    const int k = mouseKey_;
    // Cleared before the engine is called, so one press gives at most one release.
    mouseKey_ = -1;
    SSRibbon2_MouseUp(k);
}

// ---------------------------------------------------------------------------
// The window

// A label that reports clicks and double clicks.
class ClickLabel : public QLabel {
public:
    // Either function may be empty; the value labels pass an empty click and react to double
    // clicks only.
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> click, std::function<void()> dbl)
        : QLabel(text, parent), click_(std::move(click)), dbl_(std::move(dbl)) {}

protected:
    // A double click is a click and then a double click; the release that
    // ends it is no further click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // Qt sends press, release, double click, release. The first release reports the click, and
        // the flag set by the double click swallows the second.
        if (afterDouble_) {
            afterDouble_ = false;
            return;
        }
        // As with a button, a release outside the label cancels the click.
        if (isEnabled() && rect().contains(e->position().toPoint()) && click_) click_();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        afterDouble_ = true;
        if (isEnabled() && dbl_) dbl_();
    }

private:
    std::function<void()> click_, dbl_;
    bool afterDouble_ = false;
};

// Builds the window without touching the engine's view. The timer is created but not started;
// load() gives it the engine's interval and starts it.
FormDZQ::FormDZQ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FORMDZQ"));
    // Fixed single border without a maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // closeEvent() schedules the deletion itself, after its own steps; Qt must not delete the
    // window as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // 757 x 247 pixels. The keys start at 142 and are 104 high, so they end at 246, just inside.
    client_->setFixedSize(11355 / kTw, 3675 / kTw + 2);
    client_->setAutoFillBackground(true);
    layout->addWidget(client_);
    buildMenus();
    buildControls();
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(833);
    connect(timer1_, &QTimer::timeout, this, [] { FORMDZQ_Timer1(); });
}

FormDZQ::~FormDZQ() {
    // After a normal close loaded_ is already false. That matters because deletion comes later,
    // when a newly opened window may have installed its own view, which must stay.
    if (loaded_) setKeyboardView(nullptr);
    qApp->removeEventFilter(this);
}

// Searches by design index because it differs from the slider's position: 11 finds caption 6, 6
// finds caption 7. An index without a slider, such as 8, gives null.
QLabel* FormDZQ::captionLabel(int designIndex) const {
    for (int i = 0; i < kSliderCount; ++i)
        if (kCaptionIndex[i] == designIndex) return captions_[static_cast<size_t>(i)];
    return nullptr;
}

// An unknown name gives null. The view methods use the result unchecked, so the names they pass
// must match those given in buildControls().
QPushButton* FormDZQ::button(const QString& name) const { return buttons_.value(name); }
QAction* FormDZQ::menuItem(const QString& name) const { return menuItems_.value(name); }

// Each menu's own action is registered under its name next to the items, which lets
// setControlsEnabled() switch whole menus by "A1" and "A2".
void FormDZQ::buildMenus() {
    auto top = [&](const char* name, const char* caption) {
        QMenu* m = menuBar_->addMenu(u(caption));
        m->setObjectName(QString::fromLatin1(name));
        menuItems_.insert(m->objectName(), m->menuAction());
        return m;
    };
    auto sub = [&](QMenu* parent, const char* name, const char* caption) {
        QMenu* m = parent->addMenu(u(caption));
        m->setObjectName(QString::fromLatin1(name));
        menuItems_.insert(m->objectName(), m->menuAction());
        return m;
    };
    auto item = [&](QMenu* m, const QString& name, const QString& caption, const char* shortcut,
                    std::function<void()> f, bool checkable = false) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        if (shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
            // The shortcut works while this window is active. eventFilter() lets keys with Ctrl or
            // Alt pass so that they get here.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        if (checkable) a->setCheckable(true);
        if (f)
            connect(a, &QAction::triggered, this, [a, checkable, f] {
                // The handlers set the marks themselves.
                if (checkable) {
                    // Qt has already flipped the mark when triggered arrives. It is flipped back
                    // with signals blocked, so the handler starts from the old state and the mark
                    // changes only when the engine calls setMenuChecked().
                    const QSignalBlocker b(a);
                    a->setChecked(!a->isChecked());
                }
                f();
            });
        menuItems_.insert(name, a);
        return a;
    };
    auto L = [](const char* s) { return QString::fromLatin1(s); };

    QMenu* a1 = top("A1", "輔 助 功 能");
    item(a1, L("CXJL"), u("重 新 記 錄"), "Ctrl+N", [] { CXJL_Click(); });
    a1->addSeparator()->setObjectName(QStringLiteral("Might"));
    item(a1, L("HYJQ"), u("調 入 舊 曲"), "Ctrl+O", [] { HYJQ_Click(); });
    item(a1, L("GQCP"), u("樂 曲 存 盤"), "Ctrl+S", [] { GQCP_Click(); });
    item(a1, L("CXWJDZQ"), u("存 新 文 件"), nullptr, [] { CXWJDZQ_Click(); });
    QAction* zhwxp = item(a1, L("ZHWXP"), u("轉 換 簡 譜"), "Ctrl+C", [this] { Command2_Click(); });
    // Starts hidden and disabled, so neither the menu nor Ctrl+C reaches Command2_Click().
    zhwxp->setVisible(false);
    zhwxp->setEnabled(false);
    a1->addSeparator()->setObjectName(QStringLiteral("magicIII"));
    QMenu* recent = sub(a1, "zjqmdzq", "最 近 曲 目");
    // The names kbdzq_0 to kbdzq_4 are the ones setRecentCaptions() looks up; the caption is a
    // placeholder until then.
    for (int i = 0; i < 5; ++i) item(recent, QStringLiteral("kbdzq_%1").arg(i), u("空白"), nullptr, [i] { kbdzq_Click(i); });
    // Goes through closeEvent(), so it can be refused during a replay.
    item(a1, L("TCXTDZQ"), u("回 主 系 統"), nullptr, [this] { close(); });

    QMenu* a2 = top("A2", "配 置 系 統");
    item(a2, L("ZDYJP"), u("自 定 鍵 盤"), nullptr, [] { ZDYJP_Click(); }, true);
    item(a2, L("zdycp2"), u("自定存盤  3"), nullptr, [] { saveLayoutFile(3); });
    item(a2, L("zdycp"), u("自定存盤  4"), nullptr, [] { saveLayoutFile(4); });
    a2->addSeparator()->setObjectName(QStringLiteral("Mightmagicv"));
    item(a2, L("BJYSDZ"), u("背 景 顏 色"), nullptr, [this] { BJYSDZ_Click(); })->setVisible(false);
    item(a2, L("QMSZ"), u("琴 面 設 置"), nullptr, [this] { QMSZ_Click(); })->setVisible(false);
    QMenu* adv = sub(a2, "xxtssz", "高 級 設 置");
    const char* beats[4] = {"單 拍子伴奏設置", "2/4拍子伴奏設置", "3/4拍子伴奏設置", "4/4拍子伴奏設置"};
    for (int i = 0; i < 4; ++i)
        item(adv, QStringLiteral("BZSZ_%1").arg(i), u(beats[i]), nullptr, [this, i] { BZSZ_Click(i, this); });
    item(adv, L("YZSBZLD"), u(" 演奏隨伴奏力度"), nullptr, [] { YZSBZLD_Click(); }, true)->setChecked(true);
    QMenu* modes = sub(a2, "YZFS", "發 音 方 式");
    item(modes, L("FS0"), u("方式 0"), nullptr, [] { FS0_Click(); }, true)->setChecked(true);
    item(modes, L("FS1"), u("方式 1"), nullptr, [] { FS1_Click(); }, true);
    a2->addSeparator()->setObjectName(QStringLiteral("dzqMightmagicvi"));
    item(a2, L("YDyd"), u("恢 復 預 定"), nullptr, [] { YDyd_Click(); });
    item(a2, L("BCSZ"), u("保 存 設 置"), nullptr, [] { BCSZ_Click(); }, true)->setChecked(true);

    // Sits directly in the menu bar and not under A1 or A2, so it stays usable when
    // setControlsEnabled(false) disables those menus.
    QAction* helpItem = menuBar_->addAction(u("幫 助 信 息"));
    helpItem->setObjectName(L("BZXX"));
    menuItems_.insert(helpItem->objectName(), helpItem);
    connect(helpItem, &QAction::triggered, this, [] { help().showContext(1996); });
}

void FormDZQ::buildControls() {
    auto addButton = [&](const char* name, const char* caption, int x, std::function<void()> f) {
        auto* b = new QPushButton(u(caption), client_);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 6, 84, 26);
        // A click must not move the focus to the button; otherwise keys the filter lets through,
        // such as a space with no key code, could press it.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [f] { f(); });
        buttons_.insert(b->objectName(), b);
        return b;
    };
    // Buttons are 84 wide and 90 apart, at 14, 104, 194 and so on; the seventh at 554 is hidden.
    int x = 14;
    addButton("Command9", "退出演奏", x, [this] { close(); });
    addButton("Command6", "樂曲重奏", x += 90, [] { FORMDZQ_Command6_Click(); });
    addButton("Command7", "伴奏關閉", x += 90, [] { FORMDZQ_Command7_Click(); });
    addButton("Command5", "清除餘音", x += 90, [] { FORMDZQ_Command5_Click(); });
    addButton("Command4", "調入舊曲", x += 90, [] { HYJQ_Click(); });
    addButton("Command1", "樂曲存盤", x += 90, [] { GQCP_Click(); });
    addButton("Command2", "轉換樂譜", x += 90, [this] { Command2_Click(); })->hide();

    // 757 / 8 = 94 pixels per column. The last one starts at 7 * 94 + 6 = 664 and is 82 wide,
    // ending at 746.
    const int colWidth = 11355 / kTw / kSliderCount;
    for (int i = 0; i < kSliderCount; ++i) {
        const Slider s = static_cast<Slider>(i);
        const int left = i * colWidth + 6;
        // Two numberings meet here: the click handlers and caption names take the design index,
        // the value labels, arrays and Slider take i.
        const int designIndex = kCaptionIndex[i];
        auto* cap = new ClickLabel(
            u(kCaptions[i]), client_, [designIndex] { FORMDZQ_Label1_Click(designIndex); },
            [designIndex] { FORMDZQ_Label1_DblClick(designIndex); });
        cap->setObjectName(QStringLiteral("Label1_%1").arg(designIndex));
        cap->setGeometry(left, 44, colWidth - 12, 18);
        cap->setAlignment(Qt::AlignCenter);
        captions_[static_cast<size_t>(i)] = cap;
        auto* val = new ClickLabel(QString(), client_, {}, [designIndex] { FORMDZQ_Label1_DblClick(designIndex); });
        val->setObjectName(QStringLiteral("Label2_%1").arg(i));
        val->setGeometry(left, 64, colWidth - 12, 18);
        val->setAlignment(Qt::AlignCenter);
        val->setAutoFillBackground(true);
        val->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        values_[static_cast<size_t>(i)] = val;
        auto* bar = new QScrollBar(Qt::Horizontal, client_);
        const int design = i == 6 ? 11 : i == 7 ? 6 : i;
        bar->setObjectName(QStringLiteral("HScroll%1").arg(design));
        const SliderRange r = sliderRange(s);
        // The range is set before the value, since a scroll bar clamps to its current range, 0..99
        // by default. The value is set before the signal is connected, so building the window runs
        // no change handler.
        bar->setRange(r.min, r.max);
        bar->setPageStep(r.largeStep);
        bar->setSingleStep(1);
        bar->setValue(keyboardState().sliders[static_cast<size_t>(i)]);
        bar->setGeometry(left, 88, colWidth - 12, 17);
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [s](int v) { setSlider(s, v); });
        sliders_[static_cast<size_t>(i)] = bar;
    }

    keys_ = new KeyboardKeys(client_);
    keys_->move(0, 2130 / kTw);
}

void FormDZQ::SetKeyboardTexts() { applyTextTable(this, QStringLiteral("FORMDZQ")); }

// Does nothing when already loaded, so a window loaded for hidden use can be shown later without
// resetting the engine. Texts are applied before the size is fixed, since they can change the size
// hint.
void FormDZQ::load() {
    if (loaded_) return;
    SetKeyboardTexts();
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    loaded_ = true;
    // Installed before keyboardWindowLoad(), so that what the engine shows while loading reaches
    // the controls.
    setKeyboardView(std::make_shared<WindowView>(this));
    keyboardWindowLoad();
    // Read again after loading, which may have changed the interval. The key filter comes last, so
    // no PC key plays before the settings are in place.
    timer1_->setInterval(keyboardState().timerInterval);
    timer1_->start();
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// KeyboardView

void FormDZQ::setKeyDown(int k, bool down) { keys_->setDown(k, down); }
void FormDZQ::setKeyFlat(int k, bool flat) { keys_->setFlat(k, flat); }

// Signals are blocked because valueChanged would call setSlider() and send the engine's own change
// back to it.
void FormDZQ::showSlider(Slider s, int value) {
    QScrollBar* b = slider(s);
    const QSignalBlocker block(b);
    b->setValue(value);
}

void FormDZQ::setSliderLabel(Slider s, const QString& text) { valueLabel(s)->setText(text); }
void FormDZQ::setFirstSliderCaption(const QString& text) { captions_[0]->setText(text); }
void FormDZQ::setAccompButtonText(const QString& text) { button(QStringLiteral("Command7"))->setText(text); }
void FormDZQ::setReplayButtonText(const QString& text) { button(QStringLiteral("Command6"))->setText(text); }

// Unknown names are ignored. The action is made checkable first because setChecked() has no effect
// otherwise. setChecked() does not emit triggered, so the item's handler does not run.
void FormDZQ::setMenuChecked(const QString& name, bool on) {
    if (QAction* a = menuItem(name)) {
        a->setCheckable(true);
        a->setChecked(on);
    }
}

void FormDZQ::setRecentCaptions(const QStringList& captions) {
    // value(i) gives an empty text past the end of a short list, so leftover captions are cleared.
    for (int i = 0; i < 5; ++i)
        if (QAction* a = menuItem(QStringLiteral("kbdzq_%1").arg(i))) a->setText(captions.value(i));
}

// Colours the client area and the value labels. Setting the Window colour also replaces a picture
// brush set by QMSZ_Click().
void FormDZQ::setBackColor(int colour) {
    auto paint = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, vbColour(colour));
        w->setPalette(p);
    };
    paint(client_);
    for (QLabel* l : values_) paint(l);
}

// Command6 and Command9, replay and exit, are left out on purpose of the call: they must stay
// usable while a replay has the rest disabled.
void FormDZQ::setControlsEnabled(bool on) {
    for (const char* m : {"A1", "A2"}) menuItem(QString::fromLatin1(m))->setEnabled(on);
    for (QScrollBar* b : sliders_) b->setEnabled(on);
    for (const char* n : {"Command1", "Command2", "Command4", "Command5", "Command7"})
        button(QString::fromLatin1(n))->setEnabled(on);
    keys_->setEnabled(on);
}

void FormDZQ::setTimerInterval(int ms) {
    if (timer1_) timer1_->setInterval(ms);
}

// ---------------------------------------------------------------------------
// Events

bool FormDZQ::eventFilter(QObject* o, QEvent* e) {
    // The filter is installed on the application and sees the events of every object, so it first
    // drops all but key events, then those not meant for a widget of this window while it is
    // visible.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != this || !isVisible()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    // Menu shortcuts are the menus' own.
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // Without a hook, or for a key the hook does not map, the code is 0 and Qt handles the key as
    // usual.
    const int code = hooks().keyCode ? hooks().keyCode(*ke) : 0;
    if (code == 0) return false;
    // Repeated presses of a held key are passed on, but the releases Qt generates between them are
    // dropped, so the engine sees one key-up, at the real release.
    if (e->type() == QEvent::KeyPress)
        FORMDZQ_KeyDown(code, 0);
    else if (!ke->isAutoRepeat())
        FORMDZQ_KeyUp(code, 0);
    return true;
}

// When the engine refuses, nothing has been changed yet and the window simply stays. Past that
// point the order counts: timer and key filter stop first, so no beat or key reaches the engine
// while it shuts down.
void FormDZQ::closeEvent(QCloseEvent* e) {
    if (!keyboardQueryUnload()) {
        e->ignore();
        return;
    }
    timer1_->stop();
    qApp->removeEventFilter(this);
    keyboardUnload();
    if (hooks().setMainTimer) hooks().setMainTimer(true);
    services().Drawwn(0);
    model().Settings[25] = 1;
    // Removed only after keyboardUnload(), which can still show something through it.
    setKeyboardView(nullptr);
    loaded_ = false;
    e->accept();
    QCoreApplication::processEvents();
    // Ends the loop in showKeyboardWindowModal(). The store is emptied next, because this object
    // lives until deleteLater() takes effect and loadKeyboardWindow() would otherwise reuse it.
    emit unloaded();
    if (windowStore() == this) windowStore() = nullptr;
    deleteLater();
}

void FormDZQ::Command2_Click() {
    model().Settings[201] = 0;
    model().Settings[785] = 0;
    model().Settings[913] = 0;
    // Hidden, not closed: closeEvent() does not run, the view stays installed, the timer goes on,
    // and a modal caller keeps waiting for unloaded(). The key filter ignores keys while the
    // window is invisible.
    hide();
    showConverterSettings();
    QCoreApplication::processEvents();
    model().Settings[25] = 1;
}

void FormDZQ::BJYSDZ_Click() {
    // Stored colours keep the Windows byte order, as the colour dialog hands them back.
    const std::optional<int32_t> c = dialogs().chooseColour(keyboardState().KeyboardBackColor);
    if (!c) return;
    setKeyboardBackColor(*c);
}

// Cancelling the dialog removes the current picture and brings the background colour back. A file
// that cannot be read as a picture changes nothing.
void FormDZQ::QMSZ_Click() {
    const std::optional<QString> path =
        dialogs().openFile(model().MessageTable[41], u("Graphic Files (*.BMP;*.Gif;*.JPG)|*.BMP;*.GIF;*.JPG|All Files(*.*)|*.*"),
                           QString());
    if (!path) {
        picture_ = QPixmap();
        keyboardState().KeyboardPicturePath.clear();
        QPalette p = client_->palette();
        p.setBrush(QPalette::Window, vbColour(keyboardState().KeyboardBackColor));
        client_->setPalette(p);
        return;
    }
    const QPixmap pic = QPixmap::fromImage(loadPictureFile(*path));
    if (pic.isNull()) return;
    picture_ = pic;
    keyboardState().KeyboardPicturePath = *path;
    QPalette p = client_->palette();
    // A pixmap brush repeats the picture when it is smaller than the client area.
    p.setBrush(QPalette::Window, QBrush(pic));
    client_->setPalette(p);
}

// ---------------------------------------------------------------------------
// Life cycle

FormDZQ* keyboardWindow() { return windowStore().data(); }

// Creates the window on first use and after each close. The caller must not delete the result; the
// window deletes itself when closed.
FormDZQ* loadKeyboardWindow() {
    if (!windowStore()) windowStore() = new FormDZQ(nullptr);
    windowStore()->load();
    return windowStore().data();
}

// Blocks until the window has really unloaded; a refused close or a hide() does not end it. The
// main timer stopped here is started again by closeEvent().
void showKeyboardWindowModal(QWidget* mainWindow) {
    if (hooks().setMainTimer) hooks().setMainTimer(false);
    FormDZQ* w = loadKeyboardWindow();
    QEventLoop loop;
    QObject::connect(w, &FormDZQ::unloaded, &loop, &QEventLoop::quit);
    w->setWindowModality(Qt::ApplicationModal);
    // loadKeyboardWindowHidden() parks the window at y = -100; this brings it back to 0, while a
    // normal position is unchanged.
    w->move(w->x(), std::max(0, w->y()));
    w->show();
    w->raise();
    w->activateWindow();
    loop.exec();
}

// Loads the engine and its timer without showing anything. The window is non-modal here, so it
// does not block the others.
void loadKeyboardWindowHidden() {
    FormDZQ* w = loadKeyboardWindow();
    w->setWindowModality(Qt::NonModal);
    w->move(w->x(), -1500 / kTw);
    w->hide();
}

// Returns false when the engine refuses the close. Without a window only the live-entry setting is
// cleared.
bool unloadKeyboardWindow() {
    FormDZQ* w = keyboardWindow();
    if (!w) {
        model().Settings[K::InstantConvert] = 0;
        return true;
    }
    return w->close();
}

// ---------------------------------------------------------------------------
// Form7

Form7::Form7(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form7"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(u("伴奏節拍設置"));
    setFixedSize(260, 230);
    panel_ = new QLabel(u("单 拍 子"), this);
    panel_->setObjectName(QStringLiteral("SSPanel1"));
    panel_->setGeometry(10, 8, 240, 24);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    applyTextTable(this, QStringLiteral("Form7"));
    // Uses the metre that BZSZ_Click() has stored, so the setting must be written before the
    // dialog is constructed. The panel text from here replaces the one the text table may have
    // given.
    const VelocityWindowState st = Form7_Load();
    panel_->setText(st.panel);
    for (int b = 0; b < 4; ++b) {
        // The four columns start at 22, 80, 138 and 196.
        const int x = 22 + 58 * b;
        auto* head = new QLabel(QString::number(b + 1), this);
        head->setGeometry(x, 38, 30, 18);
        head->setAlignment(Qt::AlignCenter);
        auto* bar = new QScrollBar(Qt::Vertical, this);
        bar->setObjectName(QStringLiteral("VScroll1_%1").arg(b));
        // A vertical scroll bar has its minimum at the top, so 127 - value makes up mean louder:
        // position 27 is velocity 100, the bottom is 0.
        bar->setRange(0, 127);
        bar->setPageStep(10);
        bar->setGeometry(x + 6, 58, 18, 130);
        bar->setValue(st.slider[static_cast<size_t>(b)]);
        bar->setEnabled(st.enabled[static_cast<size_t>(b)]);
        auto* val = new QLabel(this);
        val->setGeometry(x - 4, 194, 38, 20);
        val->setAlignment(Qt::AlignCenter);
        val->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Beats the metre does not have keep an empty value and a disabled bar.
        if (st.enabled[static_cast<size_t>(b)]) val->setText(QString::number(127 - st.slider[static_cast<size_t>(b)]));
        // Connected after setValue(), so opening the dialog changes no velocity. Each later move
        // goes to the engine at once; closing the dialog does not undo it.
        connect(bar, &QScrollBar::valueChanged, this, [b, val](int v) {
            Form7_VScroll1_Change(b, v);
            val->setText(QString::number(127 - v));
        });
        sliders_[static_cast<size_t>(b)] = bar;
        values_[static_cast<size_t>(b)] = val;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void BZSZ_Click(int index, QWidget* parent) {
    // Menu index 0..3 becomes metre 1..4; the third item, for 3/4, stores 3.
    model().Settings[K::VelocityEditMetre] = static_cast<float>(index + 1);
    Form7 w(parent);
    w.exec();
}

}  // namespace lumi
