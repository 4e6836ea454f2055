/*
 * Builds the editor's main window and links it to the command functions. The constructor sets only
 * the title and frame; load() makes the page surface, menus, toolbars and controls, collects
 * pictures drawn meanwhile on other threads, hands out the hooks and sets the starting tool.
 * Afterwards clicks go to free functions, mostly through runGuarded, the drawing lands on page_,
 * and PageView copies it to the screen. Menu items and tool buttons are registered by name in
 * menuItems_ and toolButtons_. MainWindowServices carries requests from the commands back to the
 * window, and the destructor takes back hooks that load() installed.
 */
#include "mainwindow.h"

#include <future>
#include "options.h"
#include "menucommands.h"
#include "instruments/jukebox_window.h"

#include "articulation_dialog.h"
#include "exporttexts_dialog.h"
#include "midiin/midiimport.h"
#include "midiin/optionsdialog.h"
#include "playback/exportcommand.h"
#include "playerwiring.h"

#include "input.h"
#include "instrumentwiring.h"
#include "timing.h"
#include "drawing/command_icons.h"
#include "drawing/drawing.h"
#include "drawing/toolbar_images.h"
#include "editing/barlines.h"
#include "editing/filecommands.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "layout/layout_windows.h"
#include "layout/small_dialogs.h"
#include "model/geometry.h"
#include "model/inifile.h"
#include "model/messages.h"
#include "model/model.h"
#include "instruments/keyboard.h"
#include "platform/association.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "uiguard.h"
#include "platform/fonts.h"
#include "packedtoolbar.h"
#include "platform/midiout.h"
#include "restructure/partcount.h"
#include "restructure/tidy.h"
#include "texts/interfacetexts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QActionEvent>
#include <QToolBar>
#include <QTextDocument>

#include <cmath>
#include <functional>

namespace lumi {

namespace {

// The height of a row's lyrics box where the page has room for it.
constexpr int kRowTextBoxHeightPx = 60;

// The score page: shows the backing picture the repaint draws on.
class PageView : public QWidget {
public:
    PageView(QWidget* parent, std::function<ImageSurface*()> page) : QWidget(parent), page_(std::move(page)) {
        // Qt then does not clear the widget before a paint, so paintEvent has to cover it itself,
        // with the page picture or with white.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The surface is asked for at each paint instead of being remembered, so a page that does
        // not exist yet simply shows white.
        if (ImageSurface* s = page_()) {
            // The picture can be read only while nobody paints on it.
            p.drawImage(QPoint(0, 0), s->finish());
            s->resume();
        } else {
            p.fillRect(rect(), Qt::white);
        }
        pagePainted();
        if (!fontPagesReleased_) {
            fontPagesReleased_ = true;
            // After the rest of the window's first paint, whose glyphs are
            // drawn and kept by then.
            QMetaObject::invokeMethod(
                qApp, [] { Fonts::releaseFontFilePages(); }, Qt::QueuedConnection);
        }
    }

private:
    std::function<ImageSurface*()> page_;
    // Set at the first paint, so the release is queued once for this view and not at every
    // repaint.
    bool fontPagesReleased_ = false;
};

// A status-bar panel that reports clicks.
class PanelLabel : public QLabel {
public:
    PanelLabel(QWidget* parent, std::function<void()> clicked) : QLabel(parent), clicked_(std::move(clicked)) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setContentsMargins(3, 0, 3, 0);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Other mouse buttons and an empty callback are passed over; the label's own handling
        // follows in either case.
        if (e->button() == Qt::LeftButton && clicked_) clicked_();
        QLabel::mousePressEvent(e);
    }

private:
    std::function<void()> clicked_;
};

// Bits that are combined with |, so Hidden | Disabled is 3. Checked also makes an item checkable
// in addMenuItem and need not be joined with Checkable.
enum MenuFlag { Hidden = 1, Disabled = 2, Checked = 4, Checkable = 8 };

// Keys (the numbers after "a") of the buttons of the three command toolbars, in order.
const std::array<std::vector<int>, 3> kToolbarKeys = {{
    {1, 2, 20, 84, 3, 4, 5, 6, 18, 19, 24, 55, 8, 7, 9, 10, 56, 14, 15, 16, 17, 38, 73, 74, 75, 76, 77, 43, 44},
    {25, 26, 27, 28, 40, 29, 42, 83, 41, 87, 37, 31, 32, 33, 34, 35, 36, 30, 39, 11, 12, 13, 78, 79, 48, 45, 46, 47,
     85, 86},
    {49, 50, 51, 52, 60, 53, 54, 57, 58, 59, 23, 22, 21, 82, 67, 68, 61, 62, 63, 64, 65, 66, 80, 81, 72, 69, 70, 71,
     96, 97, 98, 99, 100},
}};

// Indexed by the count less one: kCountWords[3] is the word for four.
const char* const kCountWords[16] = {"单", "二", "三", "四", "五", "六", "七", "八",
                                     "九", "十", "十一", "十二", "十三", "十四", "十五", "十六"};

QString u(const char* s) { return QString::fromUtf8(s); }

// Keys 30 to 36 index the syllables directly, so key 33 gives entry 3, "mi". For the other keys an
// empty string means that the layout has no tooltip of its own.
QString layoutToolTip(int key) {
    static const char* const syllables[7] = {"xi", "duo", "rei", "mi", "fa", "suo", "la"};
    if (key >= 30 && key <= 36) return QString::fromLatin1(syllables[key - 30]);
    if (key == 139 || key == 140) return u("此二符升级可能更换，建议慎重使用。");
    return QString();
}

}  // namespace

// Key 30 stands for degree 7 and key 37 for 0, the reverse of what subtracting 30 would give, so
// these two are picked out first. Keys 31 to 36 follow the subtraction: 33 gives 3.
int noteButtonDigit(int key) { return key == 30 ? 7 : key == 37 ? 0 : key - 30; }

// buildMenus names the items of the part-count menu from this table and XXSZ_Click finds them by
// it again, so a changed name stays in step in both places. Entry 0 is a filler that lets the
// count be the index, and a count outside 1 to 16 gives an empty name.
const char* partCountItem(int parts) {
    static const char* const names[17] = {"",          "DSBYY",     "DSBECZ",    "声部设置3",  "DSBSCZ",     "声部设置5",
                                          "声部设置6", "声部设置7", "JXBCZ",     "声部设置9",  "声部设置10", "声部设置11",
                                          "声部设置12", "声部设置13", "声部设置14", "声部设置15", "slczld"};
    return parts >= 1 && parts <= 16 ? names[parts] : "";
}

// The same scheme for the conversion menu, which begins at two parts; entries 0 and 1 are fillers.
// Two parts give "ytor", sixteen give "yto16".
const char* conversionItem(int parts) {
    static const char* const names[17] = {"",      "",      "ytor",   "zhd3g",  "ytos",   "zhd5g",
                                          "zhd6g", "zhd7g", "ytob",   "zhd9g",  "zhd10g", "zhd11g",
                                          "zhd12g", "zhd13g", "zhd14g", "zhd15g", "yto16"};
    return parts >= 2 && parts <= 16 ? names[parts] : "";
}

namespace {

// A 16 x 16 picture with a short text: the digit a note button enters.
QImage textPicture(const QString& text, const QString& family, int pixelSize, const QColor& colour, qreal dpr = 1) {
    // The picture has 16 * dpr real pixels a side, 24 at a ratio of 1.5. Once the ratio is set on
    // it, the painter still works in a 16 x 16 square, so the font size and the text rectangle
    // need no scaling.
    QImage img(static_cast<int>(16 * dpr), static_cast<int>(16 * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f(family);
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
    return img;
}

// A palette strip hidden at the start makes its buttons when it is first
// shown: two hundred of the window's buttons are on the ten strips that start
// hidden, and making them was a fifth of building the window.  Its actions
// are there from the start (icons, tooltips, checked states and the key
// table reach them as ever); only the buttons wait.
class PaletteStrip : public QToolBar {
public:
    using QToolBar::QToolBar;
    // Has to be called before the first action is added: an action added earlier has its button
    // already and would be added a second time by makeButtons.
    void makeButtonsWhenShown() { waiting_ = true; }
    void setVisible(bool visible) override {
        // The buttons are made before the base class shows the strip, so it appears complete.
        // Hiding a waiting strip makes none.
        if (visible && waiting_) makeButtons();
        QToolBar::setVisible(visible);
    }

protected:
    void actionEvent(QActionEvent* e) override {
        // The base class makes a button for an added action, so holding the event back is what
        // saves the work. Changes can be dropped too, because a button made later reads the
        // action's state of that moment. Removals still go through.
        if (waiting_ && (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionChanged)) return;
        QToolBar::actionEvent(e);
    }

private:
    void makeButtons() {
        // Cleared first, so that from here on events reach the toolbar in the ordinary way.
        waiting_ = false;
        for (QAction* a : actions()) {
            // The held-back event is made again for each action and given straight to the base
            // class. It names no action to stand before, so each button goes to the end and the
            // order of the actions is kept.
            QActionEvent added(QEvent::ActionAdded, a);
            QToolBar::actionEvent(&added);
        }
        packToolBar(this);
    }
    bool waiting_ = false;
};

}  // namespace

Form1::Form1() {
    setWindowTitle(QStringLiteral("Lumiscore"));
    // Fixed single border, no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
}

// The hooks are taken back only if load() got far enough to install them; a window that was never
// loaded must not clear what it did not set. The drawing target is compared first, so a surface
// set by somebody else stays.
Form1::~Form1() {
    if (loaded_) setGuardStatus({});
    if (drawing().mainWindow == page_.get()) drawing().mainWindow = nullptr;
    if (loaded_) installPlayerView(nullptr);
    if (loaded_) unwireTools();
    if (loaded_) unwireInstruments();
    if (loaded_) setExportWindows(nullptr);
    if (loaded_) setMidiImportWindows(nullptr);
    if (loaded_) setPageSetupCommands({});
}

// Layout measures are in twips, 15 to a pixel, and the division drops any remainder: 12015 x 360
// becomes 801 x 24 pixels.
QRect Form1::twips(int x, int y, int w, int h) const { return QRect(x / 15, y / 15, w / 15, h / 15); }

// An index outside the array gives null, so callers have to test the result.
QToolBar* Form1::toolbar(int index) const {
    return index >= 0 && index < static_cast<int>(toolbars_.size()) ? toolbars_[static_cast<size_t>(index)] : nullptr;
}

// Panels are counted from 1 while the array starts at 0: panel 6 is panels_[5]. Any other number
// gives null.
QLabel* Form1::statusPanel(int panel) const {
    return panel >= 1 && panel <= 6 ? panels_[static_cast<size_t>(panel - 1)] : nullptr;
}

// ---------------------------------------------------------------------------
// Design

QAction* Form1::addMenuItem(QMenu* menu, const char* name, const QString& caption, const char* shortcut, int flags) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    // Checkable has to be set before the mark, since Qt ignores setChecked on an action that
    // cannot be checked.
    if (flags & (Checked | Checkable)) a->setCheckable(true);
    if (flags & Checked) a->setChecked(true);
    if (flags & Disabled) a->setEnabled(false);
    if (flags & Hidden) a->setVisible(false);
    menuItems_.insert(a->objectName(), a);
    return a;
}

// Makes the menus from the top down and registers each menu and item under its name. Items made
// without a handler can be wired by name later, as wireInstruments does with "xingshang".
void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    // A menu of the bar or a submenu, registered under its name like the items.
    auto menuIn = [&](auto* parent, const char* name, const char* caption, int flags) {
        QMenu* m = parent->addMenu(u(caption));
        m->setObjectName(QString::fromUtf8(name));
        m->menuAction()->setObjectName(QString::fromUtf8(name));
        // A menu is hidden or disabled through its menu action, the entry that stands in the bar
        // or the parent menu. That action is also what menuItems_ keeps, so menus and items are
        // switched in the same way.
        if (flags & Hidden) m->menuAction()->setVisible(false);
        if (flags & Disabled) m->menuAction()->setEnabled(false);
        menuItems_.insert(m->objectName(), m->menuAction());
        return m;
    };
    auto top = [&](const char* name, const char* caption, int flags = 0) { return menuIn(bar, name, caption, flags); };
    auto sub = [&](QMenu* parent, const char* name, const char* caption, int flags = 0) {
        return menuIn(parent, name, caption, flags);
    };
    auto item = [&](QMenu* m, const char* name, const char* caption, const char* shortcut = nullptr, int flags = 0) {
        return addMenuItem(m, name, u(caption), shortcut, flags);
    };
    auto on = [&](QAction* a, std::function<void()> f) {
        // The handler is copied into the connection, because the local function object is gone
        // when the click comes. Running it through runGuarded gives the commands connected here
        // one common guard.
        connect(a, &QAction::triggered, this, [f] { runGuarded(f); });
    };

    auto sep = [&](QMenu* m, const char* name) {
        // Separators get an object name but are not entered in menuItems_.
        QAction* a = m->addSeparator();
        a->setObjectName(QString::fromUtf8(name));
    };

    // File: the file commands.
    QMenu* m1 = top("m1", "开心创作");
    on(item(m1, "opennew", "开始新曲", "Ctrl+N"), [] { Opennew_Click(); });
    recentMenu_ = sub(m1, "ZJQM", "最近曲目");
    for (int i = 0; i < 5; ++i) {
        // The temporary byte array lives until the whole call ends, and addMenuItem copies the
        // name into a QString, so the bare pointer is valid for as long as it is used. The names
        // KSLQM_0 to KSLQM_4 are the ones refreshRecentCaptions looks up.
        QAction* a = addMenuItem(recentMenu_, QStringLiteral("KSLQM_%1").arg(i).toLatin1().constData(), u("空白"), nullptr, 0);
        on(a, [i] { KSLQM_Click(i); });
    }
    // The captions are read from the model again each time the submenu opens, so the placeholder
    // text above need not be kept up to date.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { refreshRecentCaptions(); });
    on(item(m1, "m12", "调入旧曲", "Ctrl+O"), [] { M12_Click(); });
    item(m1, "调五线谱", "调五线谱", "Ctrl+F11", Hidden | Disabled);
    on(item(m1, "调入MIDI", "调入MIDI"), [] { 调入MIDI_Click(); });
    sep(m1, "pal");
    on(item(m1, "CXWJ", "另存为"), [] { CXWJ_Click(); });
    on(item(m1, "m14", "保存文件", "Ctrl+S"), [] { M14_Click(); });
    on(item(m1, "zhmidi", "转换MIDI"), [] { ExportMidiCommand(); });
    sep(m1, "IOUKBmkjhffuyi7");
    item(m1, "dysz", "页面设置", nullptr, Disabled);
    on(item(m1, "dyyp", "打印预览与排版", "Ctrl+Q"), [] { PrintPreviewCommand(); });
    on(item(m1, "精密打印", "精密打印", "Ctrl+P"), [] { PrintCommand(); });
    item(m1, "wndy", "万能打印", nullptr, Disabled);
    on(item(m1, "scEPS", "输出EPS"), [] { OutputEpsCommand(); });
    sep(m1, "fewrwer");
    on(item(m1, "m16", "退出系统"), [] { M16_Click(); });

    top("qhyy", "切换应用", Hidden);

    QMenu* m3 = top("m3", "舒心享受");
    item(m3, "xingshang", "演奏电子琴");
    sep(m3, "soiemswuc");
    sep(m3, "defwehhsu");
    on(item(m3, "m31", "快乐点歌台"), [this] { M31_Click(); });
    sep(m3, "starcraft");
    sep(m3, "warscreft");
    item(m3, "m32", "改变背景主题");

    QMenu* m4 = top("M4", "可心工具");
    item(m4, "zhwrtf", "转换为rtf", nullptr, Hidden);
    // The tidy-score command stays hidden and disabled, as the design has it.
    on(item(m4, "zlyp", "整理乐谱", nullptr, Hidden | Disabled), [] { zlyp_Click(); });
    item(m4, "jccw", "检测错误");
    item(m4, "kusjcu", "块删除", "Ctrl+G");
    sep(m4, "evdsdsfjuy");
    item(m4, "jpzysr", "简谱专用输入", "Ctrl+Shift+F7");
    item(m4, "undofh", "撤消输入", "Ctrl+Z", Disabled);
    item(m4, "redofh", "恢复输入", "Ctrl+A", Disabled);
    on(item(m4, "jxjx", "加小节线"), [] { jxjxMenu_Click(); });
    sep(m4, "aoe");
    item(m4, "CCYF", "不显示辅助虚线", "Ctrl+Y", Checkable);
    item(m4, "ZDDD", "自动颠倒", "Ctrl+D", Hidden | Checkable);
    item(m4, "KCXT", "扩充线条", "Ctrl+X", Hidden | Disabled);
    item(m4, "CCBZ", "参考标尺", "Ctrl+B", Hidden | Disabled | Checkable);
    item(m4, "LXTS", "不显示控制符", "Ctrl+T", Checked);
    item(m4, "mhyp", "美化乐谱", nullptr, Hidden);
    sep(m4, "theme");
    QMenu* tsgj = sub(m4, "TSGJ", "调试音符");
    item(tsgj, "JWGYF", "10加五个音符", "Ctrl+W");
    item(tsgj, "JIANWGYF", "10减五个音符", "Ctrl+E");
    QMenu* jjyzsd = sub(tsgj, "JJYZSD", "加减演奏速度", Hidden | Disabled);
    item(jjyzsd, "WYZSUWES", "演奏速度加二十", "Ctrl+R", Disabled);
    item(jjyzsd, "YZSDJRS", "演奏速度减二十", "Ctrl+F", Hidden | Disabled);

    QMenu* xxsz = top("XXSZ", "随心设置");
    for (int n = 1; n <= 16; ++n) {
        // Captions above ten have a space before the last word: n = 10 gives "十声部设置", n = 11 "十一声部
        // 设置".
        const QString caption = n > 10 ? u(kCountWords[n - 1]) + u("声部 设置") : u(kCountWords[n - 1]) + u("声部设置");
        QAction* a = addMenuItem(xxsz, partCountItem(n), caption, nullptr, Checkable);
        // The click has toggled the item's own mark: the marks follow the count, asked or declined.
        on(a, [this, n] {
            设置多声部(n);
            XXSZ_Click();
        });
        if (n == 1) sep(xxsz, "heroes2");
        if (n == 4) sep(xxsz, "china");
        if (n == 10) sep(xxsz, "onn7v");
    }
    sep(xxsz, "DXASDKJK");
    // The marks are also set from the model whenever the menu opens, which covers a count changed
    // by something other than this menu.
    connect(xxsz, &QMenu::aboutToShow, this, [this] { XXSZ_Click(); });
    // A set-up ends in the playback-settings window, which hides this one until it closes.
    setPartCountHost(std::make_shared<CallbackPartCountHost>(nullptr, [w = QPointer<Form1>(this)] {
        // The destructor leaves this host installed, so the weak pointer is what keeps a late call
        // from reaching a destroyed window.
        if (w) showVoiceSettings(w);
    }));
    item(xxsz, "BMSZ", "页 面 设 置", nullptr, Hidden | Disabled);
    item(xxsz, "xzmdsrsb", "选择MIDI输入设备");
    on(item(xxsz, "szysbj", "设置音色标记"), [this] {
        PartLabelsDialog d(this);
        // The dialog's result is not looked at: the page is drawn again whether it was accepted or
        // cancelled.
        d.exec();
        services().Drawwn(0);
    });
    on(item(xxsz, "SZZCZQ", "设置作词作曲"), [this] { runCreditsDialog(this); });

    QMenu* xtxx = top("xtxx", "顺心选项");
    item(xtxx, "scxz", "保护模式", nullptr, Hidden | Disabled | Checked);
    QMenu* yssz = sub(xtxx, "YSSZ", "颜色设置");
    item(yssz, "YSSZ2", "桌面背景");
    item(yssz, "KCXTYS", "扩充线条", nullptr, Hidden);
    QMenu* lxys = sub(xtxx, "LXYS", "连线颜色", Hidden);
    item(lxys, "BZS", "标准色", nullptr, Checked);
    item(lxys, "LJSE", "海蓝色", nullptr, Checkable);
    QMenu* yzzh = sub(xtxx, "YZZH", "音值组合", Hidden);
    item(yzzh, "ZRLX", "自然连线", nullptr, Checked);
    item(yzzh, "SPLX", "水平连线 ", nullptr, Checkable);
    QMenu* zdlx = sub(xtxx, "ZDLX", "连线处理次数");
    item(zdlx, "CLYC", "处理一次", nullptr, Checked);
    item(zdlx, "CLDC", "处理多次", nullptr, Checkable);
    QMenu* yxfs = sub(xtxx, "YXFS", "运行方式");
    item(yxfs, "YHSD", "优化速度", nullptr, Checked);
    item(yxfs, "YHNC", "优化内存", nullptr, Checkable);
    QMenu* phtj = sub(xtxx, "Phtj", "谱号添加", Hidden);
    item(phtj, "ZDTJ", "自动", nullptr, Checked);
    item(phtj, "SDTJ", "手动", nullptr, Checkable);
    QMenu* crsc = sub(xtxx, "Crsc", "插入删除数量");
    for (int i = 0; i <= 9; ++i) {
        const char* shortcut = i == 0 ? "Ctrl+I" : i == 4 ? "Ctrl+U" : nullptr;
        // Names count from 0 and captions from 1, so crsc1_4, the one with Ctrl+U, reads "5". The
        // first item starts checked, the others only can be.
        QAction* a = addMenuItem(crsc, QStringLiteral("crsc1_%1").arg(i).toLatin1().constData(), QString::number(i + 1),
                                 shortcut, i == 0 ? Checked : Checkable);
    }
    item(crsc, "yihh", "一行", "Ctrl+H", Checkable);
    QMenu* qtxx = sub(xtxx, "QTXX", "其 它 选 项");
    // The articulation values: accent, fermata, staccato, ordinary sounding length.
    on(item(qtxx, "zytj", "重音调节"), [this] { openArticulationWindow(1, this); });
    on(item(qtxx, "YCTZ", "延长调整"), [this] { openArticulationWindow(2, this); });
    on(item(qtxx, "DZJH", "断音记号"), [this] { openArticulationWindow(3, this); });
    on(item(qtxx, "PTYFSJ", "音符时门"), [this] { openArticulationWindow(4, this); });
    sep(xtxx, "DRAGON");
    QMenu* sccr = sub(xtxx, "sccr", "插入删除", Hidden);
    item(sccr, "fsezys", "方式二作用在小节内", nullptr, Checkable);
    item(sccr, "fsezyw", "方式二作用超过小节", nullptr, Checkable);
    item(xtxx, "aqbh", "安全保护", nullptr, Checked);
    on(item(xtxx, "xjxh", "小节序号风格"), [this] {
        BarNumberStyleDialog d(this);
        d.exec();
        services().Drawwn(0);
    });
    item(xtxx, "zdpdxjsz", "自动判断小节时值", nullptr, Checked);
    item(xtxx, "zdjclxlx", "自动检测连线类型", nullptr, Checked);
    QMenu* xjjg = sub(xtxx, "XJJG", "小节间隔");
    item(xjjg, "bzdtj", "不自动添加", nullptr, Checkable);
    item(xjjg, "ssyf", "一行三小节", nullptr, Checkable);
    item(xjjg, "sbyf", "一行四小节", nullptr, Checkable);
    item(xjjg, "yhwxj", "一行六小节", nullptr, Checkable);
    QMenu* xjtj = sub(xtxx, "xjtj", "小节添加", Hidden | Disabled);
    item(xjtj, "zidon", "自动", nullptr, Hidden);
    item(xjtj, "soudo", "手动");
    QMenu* yfdj = sub(xtxx, "yfdj", "音符叠加(和弦)");
    item(yfdj, "zjqd", "直接取代", nullptr, Checkable);
    item(yfdj, "zddj", "自动叠加", nullptr, Checkable);
    item(xtxx, "xsztxjbh", "显示中途节拍变化", nullptr, Checked);
    item(xtxx, "yxhdqy", "允许滑动取音", nullptr, Checked);
    item(xtxx, "Xsys", "不显示音色", nullptr, Checked);
    item(xtxx, "clgc", "处理歌词", nullptr, Checked);
    item(xtxx, "GZFY", "跟踪发音", nullptr, Checked);
    item(xtxx, "ymqh", "页面切换", nullptr, Checkable);
    item(xtxx, "XSFM", "显示封面", nullptr, Hidden | Checked);
    QMenu* gdym = sub(xtxx, "gdym", "翻动页面幅度");
    item(gdym, "ashyygd", "按四行一页滚动", nullptr, Checked);
    item(gdym, "gjsbsjd", "根据声部数决定", nullptr, Checkable);
    QMenu* hdjs = sub(xtxx, "HDJS", "活动介绍", Hidden | Disabled);
    item(hdjs, "PTJS", "普通", nullptr, Checked);
    item(hdjs, "KSJS", "快速", nullptr, Checkable);
    item(hdjs, "TZJS", "停止", nullptr, Checkable);
    item(xtxx, "HFZD", "恢复预定");
    item(xtxx, "bbsm", "保存状态", nullptr, Checked);

    QMenu* nxzh = top("nxzh", "耐心转换");
    for (int n = 2; n <= 16; ++n) {
        QAction* a = addMenuItem(nxzh, conversionItem(n), u("转换到") + u(kCountWords[n - 1]) + u("个声部"), nullptr, 0);
        // The present count is read when the item is clicked, not when the menu is built, so a
        // conversion starts from the score as it then is. Only the target n is fixed here.
        on(a, [n] { Changesfbu(model().Settings[S::VoiceCount], static_cast<int16_t>(n)); });
        if (n == 4) sep(nxzh, "ycpgfs");
        if (n == 10) sep(nxzh, "uvntx3");
    }
    // nxzh_Click: only conversions to more parts are offered.
    connect(nxzh, &QMenu::aboutToShow, this, [this] {
        // Worked out afresh at each opening, since the voice count can have changed since the last
        // one.
        for (int n = 2; n <= 16; ++n) menuItem(QString::fromUtf8(conversionItem(n)))->setEnabled(conversionEnabled(n));
    });

    QMenu* axbz = top("AXBZ", "热心帮助");
    item(axbz, "ZQXTBZ", "系统帮助纵览");
    sep(axbz, "ageofempire");
    item(axbz, "fwzyy", "访问主页");
    item(axbz, "fwzy", "备用主页", nullptr, Hidden);
    item(axbz, "yyjlts", "音乐创作聊天", nullptr, Hidden);
    item(axbz, "yyjlt", "音乐家社区", nullptr, Hidden);
    item(axbz, "cxzlt", "软件使用论坛", nullptr, Hidden);
    item(axbz, "bbsm2", "显示封面");

    // These two come last, when every menu and item above is in menuItems_ and can be found by
    // name.
    wireOptionMenus(*this);
    wireMenuCommands(*this);
}

// Makes three horizontal command bars, 0 to 2, under one another, and twelve vertical palette
// strips, 3 to 14, at the right. Each button is an action named "a" and its number, and that name
// is what the other functions find it by.
void Form1::buildToolbars() {
    auto make = [&](int index, const QRect& r, Qt::Orientation o) {
        auto* t = new PaletteStrip(client_);
        // Strips 5 to 14 start hidden and put off their buttons. The test has to agree with the
        // visibility set at the end of the function, where only 3 and 4 are shown.
        if (index > 4) t->makeButtonsWhenShown();
        t->setObjectName(QStringLiteral("Toolbar1_%1").arg(index));
        t->setOrientation(o);
        t->setMovable(false);
        t->setFloatable(false);
        t->setIconSize(QSize(16, 16));
        t->setGeometry(r);
        toolbars_[static_cast<size_t>(index)] = t;
        return t;
    };
    // Every button can show a pressed state; which ones are pressed is the
    // tool command dispatcher's business, not the toolbar's.
    auto addButton = [&](QToolBar* t, int index, int key) {
        // setPalettePictures gets the number back by cutting off the first letter, so the prefix
        // has to stay one character long.
        const QString k = QStringLiteral("a%1").arg(key);
        // The layout's tooltips: the syllables of the notes and a warning on two
        // palette signs; the interface-text table writes the others. A button
        // with neither shows no tooltip, so it has no text to fall back on.
        QAction* a = t->addAction(QString());
        a->setObjectName(k);
        a->setToolTip(layoutToolTip(key));
        a->setCheckable(true);
        // Qt sends triggered for a click but not for setChecked, so code that presses or releases
        // buttons does not start the command again.
        connect(a, &QAction::triggered, this, [this, index, a] { toolButtonPressed(index, a); });
        toolButtons_.insert(k, a);
        return a;
    };
    for (int t = 0; t < 3; ++t) {
        QToolBar* bar = make(t, twips(0, 360 * t, 12015, 360), Qt::Horizontal);
        for (int key : kToolbarKeys[static_cast<size_t>(t)]) addButton(bar, t, key);
        packToolBar(bar);
    }
    for (int t = 3; t <= 14; ++t) {
        // Three columns of 24 pixels, at 762, 738 and 714. Strips given the same x lie on top of
        // one another and take turns in that place.
        int x = 11430;
        if (t == 4 || t == 7 || t == 9 || t == 12 || t == 14) x = 11070;
        if (t == 5 || t == 10) x = 10710;
        const int h = t == 11 ? 7260 : t == 12 ? 1320 : 7590;
        QToolBar* bar = make(t, twips(x, 1080, 360, h), Qt::Vertical);
        // Twenty numbers to a strip, starting at 101: strip 3 has 101 to 120, strip 4 has 121 to
        // 140, and strip 14 ends at 340. setPalettePictures relies on these ranges.
        for (int n = 101 + 20 * (t - 3); n <= 120 + 20 * (t - 3); ++n) addButton(bar, t, n);
        // Strips that wait for their buttons have nothing to pack yet; makeButtons packs them when
        // they are first shown.
        if (t <= 4) packToolBar(bar);
        bar->setVisible(t == 3 || t == 4);
    }
}

// Places the remaining controls at fixed positions on the client area. They are made after the
// page view, and Qt stacks later siblings above earlier ones, so they lie over the page.
void Form1::buildControls() {
    statusBar1_ = new QWidget(client_);
    statusBar1_->setGeometry(twips(2910, 8100, 9360, 255));
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    // In pixels. They add up to 624, which is the bar's width of 9360 twips, so a panel made wider
    // has to be paid for by another.
    const int widths[6] = {200, 90, 80, 80, 70, 104};
    int x = 0;
    for (int i = 0; i < 6; ++i) {
        const int panel = i + 1;
        auto* l = new PanelLabel(statusBar1_, [this, panel] { StatusBar1_PanelClick(*this, panel); });
        l->setGeometry(x, 0, widths[i], statusBar1_->height());
        x += widths[i];
        panels_[static_cast<size_t>(i)] = l;
    }
    panels_[5]->setObjectName(QStringLiteral("TOTALPAGE"));
    panels_[0]->setToolTip(u("系统信息"));

    tabStrip1_ = new QTabBar(client_);
    tabStrip1_->setObjectName(QStringLiteral("TabStrip1"));
    tabStrip1_->setGeometry(twips(0, 8100, 2925, 375));
    tabStrip1_->setExpanding(false);
    tabStrip1_->setDrawBase(false);
    tabStrip1_->setUsesScrollButtons(false);
    tabStrip1_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 4px; border: 1px solid #a0a0a0; border-bottom: none;"
                                               " background: #e8e8e8; }"
                                               "QTabBar::tab:selected { background: white; }"));
    // The key is stored as the tab's data as well as its text. TabStrip1_Click decides by the
    // data, so rewording a tab does not change what it does.
    for (const char* key : {"打印乐曲", "屏幕设置", "排版效果"}) tabStrip1_->setTabData(tabStrip1_->addTab(u(key)), u(key));
    // This signal comes for a click on the tab that is already current too, so the same command
    // can be called twice running.
    connect(tabStrip1_, &QTabBar::tabBarClicked, this, [this](int i) { TabStrip1_Click(i); });

    slider1_ = new QSlider(Qt::Horizontal, client_);
    slider1_->setObjectName(QStringLiteral("Slider1"));
    slider1_->setGeometry(twips(10410, 60, 1605, 255));
    // 4 is normal speed; 1 a quarter of it, 12 three times.
    slider1_->setRange(1, 12);
    slider1_->setPageStep(1);
    slider1_->setTickPosition(QSlider::NoTicks);
    // Connected after setRange, which moves the fresh slider from 0 to 1. Connected earlier, that
    // move would overwrite the PlaySpeed that load() puts into the slider afterwards.
    connect(slider1_, &QSlider::valueChanged, this, [](int v) { model().PlaySpeed = v; });

    vscroll1_ = new QScrollBar(Qt::Vertical, client_);
    vscroll1_->setObjectName(QStringLiteral("VScroll1"));
    vscroll1_->setGeometry(QRect(kClientWidthPx - 20, 1080 / 15, 18, 7065 / 15));
    // A first range only; showScrollBar replaces it with the model's values.
    vscroll1_->setRange(0, 16);
    vscroll1_->setPageStep(4);
    // showScrollBar blocks this signal, so a position coming from the model does not scroll the
    // page a second time.
    connect(vscroll1_, &QScrollBar::valueChanged, this,
            [this](int v) { runGuarded([&] { VScroll1_Change(*this, v); }); });

    label1_ = new QLabel(QStringLiteral("V"), client_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(twips(2760, 2340, 105, 315));
    label1_->setAttribute(Qt::WA_TranslucentBackground);
    // The marker sits over the note row it points at: a click there is meant
    // for the page, the first of a double click as well as the second.
    label1_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label1_->hide();

    picture1_ = new QLabel(client_);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setGeometry(twips(480, 360, 9285, 225));
    picture1_->hide();

    const int tops[4] = {2760, 4380, 5850, 7080};
    // The index k joins a row's text box, button and line across the three arrays. The tops are
    // starting places in twips; placeRowControls moves the controls to the rows as drawn.
    for (int k = 0; k < 4; ++k) {
        auto* t = new QPlainTextEdit(client_);
        t->setObjectName(QStringLiteral("Text1_%1").arg(k));
        t->setGeometry(twips(360, tops[k], 10300, kRowTextBoxHeightPx * 15));
        t->setFrameStyle(QFrame::NoFrame);
        t->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(255, 224, 192); }"));
        t->setEnabled(false);
        t->hide();
        text1_[static_cast<size_t>(k)] = t;

        auto* b = new QPushButton(u("行设置"), client_);
        b->setObjectName(QStringLiteral("Command1_%1").arg(k));
        b->setGeometry(twips(0, tops[k], 675, 285));
        b->hide();
        command1_[static_cast<size_t>(k)] = b;

        auto* l = new QFrame(client_);
        l->setObjectName(QStringLiteral("Line1_%1").arg(k));
        l->setStyleSheet(QStringLiteral("background: blue;"));
        l->hide();
        line1_[static_cast<size_t>(k)] = l;
    }

    timer1_ = new QTimer(this);
    // In milliseconds, about 18 ticks a second. The timer is only set up here; load() starts it
    // when the state the ticks work on is ready.
    timer1_->setInterval(56);
    connect(timer1_, &QTimer::timeout, this,
            [this] { runGuarded([&] { Timer1_Timer(*this, systemClock(), midiOut()); }); });
}

// The window's texts from its interface-text table: the controls are all
// built by the time it runs, and nothing before it writes a text.
void Form1::SetMainWindowTexts() { applyTextTable(this, QStringLiteral("Form1")); }

// Gives the tool buttons their icons in two passes over the same table. The first, with false,
// covers the buttons that do not need the glyph atlas; the second, with true, covers 101 to 120
// and uses nothing from the images argument.
void Form1::setPalettePictures(bool atlasGlyphs, ToolbarImages images) {
    // Toolbar 3 shows glyphs of the atlas, which is built after the other pictures.
    const QString digitFamily = Fonts::resolveFamily(model().FontTable[2].name);
    for (auto it = toolButtons_.begin(); it != toolButtons_.end(); ++it) {
        const int n = it.key().mid(1).toInt();
        // Skips the buttons of the other pass: 105 is an atlas button, so it is passed over when
        // atlasGlyphs is false and drawn when it is true.
        if (atlasGlyphs != (n >= 101 && n <= 120)) continue;
        QIcon icon;
        if (n >= 121 && n <= 340) {
            icon = QIcon(QPixmap::fromImage(images.forButton(n)));
        } else if (n >= 101 && n <= 120) {
            const QImage pic = AtlasSignPicture(model().SymbolTables[n]);
            // A sign without a picture leaves the icon empty instead of failing.
            if (!pic.isNull()) icon = QIcon(QPixmap::fromImage(pic));
        } else if (n >= 30 && n <= 37) {
            // The notes: a31..a36 the degrees 1 to 6, a30 degree 7, a37 the rest.
            const QString digit = QString::number(noteButtonDigit(n));
            // The digit and family are copied into the drawing function, which can thus be called
            // after this loop has ended, with the pixel ratio as its argument.
            icon = DrawnIcon([digit, digitFamily](qreal dpr) { return textPicture(digit, digitFamily, 14, Qt::black, dpr); });
        } else {
            // Command pictures drawn ahead by the worker thread are handed over if there is one
            // for this number; otherwise CommandIcon gets the number alone.
            const auto drawn = images.commands.find(n);
            icon = drawn == images.commands.end() ? CommandIcon(n) : CommandIcon(n, drawn->second);
        }
        it.value()->setIcon(icon);
    }
}

// ---------------------------------------------------------------------------
// Load

void Form1::load() {
    // A second call does nothing, so controls are not built nor hooks installed twice.
    if (loaded_) return;
    // The palette's sign pictures depend on nothing but the music font: they
    // are drawn on a thread of their own while the window is built.
    // Three threads share them, the signs in two halves.
    constexpr int half = (kToolbarPictureFirst + kToolbarPictureLast) / 2;
    // The launch policy makes the work start now on another thread. Without it the library may put
    // the work off until get(), and nothing would be gained while the window is built.
    std::future<ToolbarImages> signsBelow =
        std::async(std::launch::async, [] { return BuildToolbarImages(kToolbarPictureFirst, half); });
    // Starts at half + 1, so the two ranges meet without a gap or a picture drawn twice.
    std::future<ToolbarImages> signsAbove =
        std::async(std::launch::async, [] { return BuildToolbarImages(half + 1, kToolbarPictureLast); });
    std::future<std::map<int, QImage>> commandPictures = std::async(std::launch::async, [] { return CommandPicturesAtOne(); });
    // So is the glyph atlas, for the fonts the settings chose.
    PrepareGlyphAtlas(devicePixelRatioF());
    // Set before any child is made, so the controls inherit it and their size hints are worked out
    // with it.
    QFont font(Fonts::resolveFamily(QStringLiteral("新細明體")));
    font.setPointSizeF(8.25);
    setFont(font);

    client_ = new QWidget(this);
    client_->setFixedSize(kClientWidthPx, kClientHeightPx);
    setCentralWidget(client_);
    page_ = std::make_unique<ImageSurface>(kClientWidthPx, kClientHeightPx, devicePixelRatioF());
    // The drawing code keeps a plain pointer while page_ owns the surface, which is why the
    // destructor clears it.
    drawing().mainWindow = page_.get();
    // Made before the toolbars and controls, which are its siblings and so end up above it; made
    // after them it would cover them.
    pageView_ = new PageView(client_, [this] { return page_.get(); });
    pageView_->setGeometry(0, 0, kClientWidthPx, kClientHeightPx);
    buildMenus();
    buildToolbars();
    buildControls();
    slider1_->setValue(model().PlaySpeed);
    phaseMark("window controls");
    // get() waits for a worker that has not finished. By now the buttons exist, so the merged
    // halves and the command pictures can go onto them at once.
    ToolbarImages signImages = signsBelow.get();
    signImages.byKey.insert(signsAbove.get().byKey);
    signImages.commands = commandPictures.get();
    setPalettePictures(false, std::move(signImages));
    MeasureDigitFonts();
    // The system-information value the bar-row signs branch on; nothing here
    // stands for it, so they take their ordinary branch.
    repaintState().SysInfoValue = 0;
    BuildGlyphAtlas();
    phaseMark("atlas taken");
    // The second pass has to follow BuildGlyphAtlas, because these buttons show signs taken from
    // the atlas.
    setPalettePictures(true);
    // The page is drawn at 15 twips per pixel whatever the screen, so no scale warning.
    tipsArrived();
    adjustSize();
    // The client area has a fixed size, so the hint is that size plus what the menu bar needs.
    // Fixing it keeps the window from being resized.
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // No tick may come during the rest of the load: yield() below handles events before the tool
    // and cursor state are set.
    timer1_->stop();
    // Set before the hooks go out, so that the destructor takes them back from here on.
    loaded_ = true;
    setLayoutMainWindow(this);
    setPageSetupCommands({[this] {
                              // The refresh button: the page picture at paper size, the window laid out and
                              // drawn again, then the preview.
                              调整PIC合乎纸张大小();
                              必须初始化();
                              services().Drawwn(0);
                              // The mark stands only while the preview command runs, which tells a
                              // refresh from an ordinary preview.
                              model().Settings[PS::Refreshing] = 1;
                              PrintPreviewCommand();
                              model().Settings[PS::Refreshing] = 0;
                          },
                          [] { PrintCommand(); }});
    // The guard's messages go to panel 1. The weak pointer covers a window already destroyed, in
    // addition to the reset in the destructor.
    setGuardStatus([w = QPointer<Form1>(this)](const QString& text) {
        if (w) w->setStatusPanel(1, text);
    });
    installPlayerView(this);
    yield();

    buildToolWiring();
    wireInstruments(this);
    setExportWindows(std::make_shared<QtExportWindows>(this));
    setMidiImportWindows(std::make_shared<QtMidiImportWindows>(this));
    installPageInput(*this, pageView_);
    SetMainWindowTexts();
    V1true();
    V2true();
    Model& m = model();
    ShellState& st = shellState();
    m.Settings[S::CurrentTool] = 1;
    st.CurrentDegree = 4;
    // Only the look of the button changes: setChecked sends no triggered signal, so the tool
    // command does not run and the state has to be set by hand around this line.
    toolButtons_.value(QStringLiteral("a33"))->setChecked(true);
    st.PanelValues = {5, 17, 3, 55};
    toolState().CursorHotspotX = 5;
    toolState().CursorHotspotY = 17;
    m.CursorGlyph = 37;
    // Copies the tool and glyph set just above, so it has to come after them; the saved tool is
    // then the starting tool from the outset.
    toolState().Saved = SavedTool{QStringLiteral("a33"), m.Settings.whole(S::CurrentTool), m.CursorGlyph,
                                  m.Settings.whole(S::ToolMode)};

    Printye();
    Savefilelist();
    refreshRecentCaptions();
    Initform();
    // Started after the window's texts, row places and option marks are set, so the first tick
    // finds them in place.
    timer1_->start();
    // Starts the pointer sprite's bookkeeping; this first move draws nothing.
    Form_MouseMove(2, 0, 1111, 1111);

    XdgAssociation association;
    CheckFirstRun(association);
    const QString icon = ProgramFolder() + QStringLiteral("little.ico");
    const QImage picture = loadPictureFile(icon);
    // If the icon file is missing or cannot be read, the picture is null and the window keeps the
    // icon it has.
    if (!picture.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

void Form1::yield() { QCoreApplication::processEvents(); }

// Tip 37 doubles as a switch: its third character "y" shows the hidden web-page items.
void Form1::tipsArrived() {
    const QString& tip37 = model().TipTexts[37];
    // The length is tested before the third character is read, so an empty or short tip leaves the
    // items hidden.
    if (tip37.size() >= 3 && tip37[2] == QLatin1Char('y'))
        for (const char* n : {"fwzy", "yyjlt", "yyjlts", "cxzlt"})
            if (QAction* a = menuItem(QString::fromLatin1(n))) a->setVisible(true);
}

void Form1::setTimerEnabled(bool on) {
    // The timer does not exist before load() has built the controls; a request made earlier is
    // dropped. Starting a running timer begins its interval anew.
    if (!timer1_) return;
    if (on)
        timer1_->start();
    else
        timer1_->stop();
}

void Form1::refreshRecentCaptions() {
    for (int i = 0; i < 5; ++i)
        if (QAction* a = menuItem(QStringLiteral("KSLQM_%1").arg(i))) a->setText(model().RecentMenuCaptions[i]);
}

void Form1::Initform() {
    // The marks are worked out elsewhere from the options and only put on the menu here. A name
    // without a menu item is passed over.
    const OptionMarks marks = InitformMarks();
    for (const auto& [name, on] : marks.checked)
        if (QAction* a = menuItem(name)) a->setChecked(on);
    menuItem(QStringLiteral("KCXT"))->setEnabled(marks.kcxtEnabled);
    picture1_->setVisible(marks.rulerVisible);
    const Model& m = model();
    // The old picture is dropped first, so a setting that is absent or empty leaves the plain
    // background. A stored path is in Windows form and is converted before loading.
    drawing().backgroundPicture = QImage();
    if (m.BackgroundPicture && !m.BackgroundPicture->isEmpty())
        loadBackgroundPicture(fromWindowsPath(*m.BackgroundPicture));
}

void Form1::XXSZ_Click() {
    const int voices = model().Settings.whole(S::VoiceCount);
    // Sets and clears in one pass, so at most one item is marked: with four voices "DSBSCZ" gets
    // the mark and the other fifteen lose theirs.
    for (int n = 1; n <= 16; ++n) menuItem(QString::fromUtf8(partCountItem(n)))->setChecked(n == voices);
}

void Form1::Printye() { lumi::Printye(*this); }

// Moves each row's text box, button and line to where the page drawing puts the row. The places
// come in twips and are divided by 15. Hidden controls are moved too, so they are right when they
// are shown.
void Form1::placeRowControls() {
    const RowControls rc = rowControls();
    const bool shown = model().Settings[S::TextBoxesFixed] == 1;
    // The boxes end above the status bar and the tabs beside it: the box of
    // the bottom row is shortened to the room left there, and moved up when
    // not even one line of text would fit.
    const int pageBottom = std::min(statusBar1_->y(), tabStrip1_->y());
    for (int k = 0; k < 4; ++k) {
        const int top = static_cast<int>(rc.textTop[k] / 15);
        QPlainTextEdit* t = text1_[static_cast<size_t>(k)];
        // One line of text plus the document's margin above and below, rounded up: the least
        // height at which something can be read.
        const int oneLine = t->fontMetrics().lineSpacing() + 2 * static_cast<int>(std::ceil(t->document()->documentMargin()));
        // With pageBottom 540 and a line of 22, a top of 400 gets the full 60 pixels and a top of
        // 500 gets 40. A top of 530 leaves 10, so the box takes 22 and the next line moves it up
        // to 518.
        const int height = std::max(oneLine, std::min(kRowTextBoxHeightPx, pageBottom - top));
        t->setGeometry(rc.textLeft / 15, std::min(top, pageBottom - height), t->width(), height);
        t->setVisible(shown);
        // The button keeps the row's own top even when the box beside it had to move up.
        command1_[static_cast<size_t>(k)]->move(0, top);
        // At least one pixel wide, even if both ends fall on the same pixel.
        line1_[static_cast<size_t>(k)]->setGeometry(rc.markX1 / 15, top, std::max(1, (rc.markX2 - rc.markX1) / 15), 2);
    }
}

void Form1::setUndoButtons(bool enabled) {
    for (const char* k : {"a53", "a54"})
        if (QAction* a = toolButton(QString::fromLatin1(k))) a->setEnabled(enabled);
    // The menu items are switched together with buttons a53 and a54, so that both ways to undo and
    // redo agree.
    menuItem(QStringLiteral("undofh"))->setEnabled(enabled);
    menuItem(QStringLiteral("redofh"))->setEnabled(enabled);
}

void Form1::loadBackgroundPicture(const QString& path) {
    // A picture that cannot be read leaves the window with its colour only; a
    // path naming a pipe, a device or a folder is never opened for reading.
    drawing().backgroundPicture = loadPictureFile(path);
}

// Without lumi:: the name would find this member and the function would call itself without end.
void Form1::DoNothing() { lumi::DoNothing(); }

void Form1::pageChanged() {
    // Only asks for a repaint. Qt joins several requests into one paint event, so calling this
    // after each change costs little.
    if (pageView_) pageView_->update();
}

void Form1::toolButtonPressed(int toolbar, QAction* button) {
    // The click has toggled the button already; the dispatcher sets the state itself.
    {
        // Taking the click's toggle back must not send signals of its own. The dispatcher then
        // finds the button as it was before the click: one that was up is up again.
        const QSignalBlocker block(button);
        button->setChecked(!button->isChecked());
    }
    // The button's object name, such as "a33", tells the dispatcher which tool is meant.
    runGuarded([&] { Toolbar1_ButtonClick(toolbar, button->objectName()); });
}

void Form1::TabStrip1_Click(int index) {
    // The page setup is made anew from the current settings whenever a tab is used.
    closePageSetup();
    // A click beside the tabs comes with index -1, which has no data; the empty key matches none
    // of the cases and only the page setup is closed.
    const QString key = tabStrip1_->tabData(index).toString();
    if (key == u("屏幕设置"))
        showPageSetup(this);
    else if (key == u("排版效果"))
        PrintPreviewCommand();
    else if (key == u("打印乐曲"))
        PrintCommand();
}

// ---------------------------------------------------------------------------
// ShellView

QString Form1::rowText(int k) const {
    // A row number outside 0 to 3, or a call before the boxes are built, gives an empty text.
    if (k < 0 || k > 3 || !text1_[static_cast<size_t>(k)]) return {};
    // Qt separates lines with a bare line feed, while the callers get carriage return and line
    // feed. setRowText turns them back, so a text read and written again stays the same.
    return text1_[static_cast<size_t>(k)]->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void Form1::setRowText(int k, const QString& text) {
    if (k < 0 || k > 3 || !text1_[static_cast<size_t>(k)]) return;
    // replace() changes the string it is called on, so it works on a copy of the caller's text.
    QString t = text;
    text1_[static_cast<size_t>(k)]->setPlainText(t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void Form1::showScrollBar() {
    if (!vscroll1_) return;
    // The values come from the model already; without the block, setting them would run
    // VScroll1_Change as if the user had scrolled.
    const QSignalBlocker block(vscroll1_);
    // The range comes before the value, because Qt cuts a value to the range in force: 40 set
    // while the maximum is still 16 would end as 16. A negative maximum counts as 0.
    vscroll1_->setRange(0, std::max(0, model().ScrollBarMax));
    vscroll1_->setValue(model().ScrollBarValue);
}

void Form1::setScrollPageStep(int step) {
    if (vscroll1_ && vscroll1_->pageStep() != step) vscroll1_->setPageStep(step);
}

void Form1::setStatusPanel(int panel, const QString& text) {
    // A panel number outside 1 to 6 gives no label and the text is dropped.
    if (QLabel* l = statusPanel(panel)) l->setText(text);
}

void Form1::setCaption(const QString& caption) { setWindowTitle(caption); }

void Form1::placeEntryCursor(int leftTwips, int topTwips, bool onPage) {
    if (!label1_) return;
    label1_->move(leftTwips / 15, topTwips / 15);
    // Off the shown rows its place would be the header or the status bar.
    label1_->setVisible(onPage);
}

// ---------------------------------------------------------------------------
// Activation, close and exit

void Form1::changeEvent(QEvent* e) {
    // Qt reports the loss of activation with the same event, so the test below asks
    // isActiveWindow() and draws only when the window has become active.
    QMainWindow::changeEvent(e);
    // A hidden window has nothing to show, and its repaint would leave the
    // last drawn marker's values in Settings under the playback-settings
    // window that hid it (a desktop may hand it the activation even so).
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && loaded_)
        runGuarded([] { services().Drawwn(0); });
}

void Form1::closeEvent(QCloseEvent* e) {
    // Starts as false, so if the question breaks off before giving an answer, the window counts as
    // not to be closed.
    bool close = false;
    // A question that fails keeps the window, and with it the score.
    runGuarded([&] { close = Form_QueryUnload(); });
    if (!close) {
        // The exit was declined, so the request is withdrawn; left standing, it would still read
        // as an exit under way.
        model().Settings[S::ExitRequested] = 0;
        e->ignore();
        return;
    }
    // Stopped before the unloading, so that no tick works on state that is being taken down.
    if (timer1_) timer1_->stop();
    runGuarded([] { Form_Unload(); });
    unloadPrintShow();
    closePageSetup();
    e->accept();
}

// ---------------------------------------------------------------------------
// Services

void MainWindowServices::Drawwn(int column) {
    // Draws onto the page surface first and then asks the window to show it. The lumi:: prefix
    // picks the free function; without it this method would call itself.
    lumi::Drawwn(column);
    if (Form1* w = window()) w->pageChanged();
}

void MainWindowServices::XXSZ_Click() {
    // window() can be null, and then there is nothing to update. The other methods here that need
    // the window test it in the same way.
    if (Form1* w = window()) w->XXSZ_Click();
}

void MainWindowServices::undoButtonsChanged(bool enabled) {
    if (Form1* w = window()) w->setUndoButtons(enabled);
}

void MainWindowServices::scrollBarChanged(int value, int maximum) {
    // The model is written before the window is told, because showScrollBar takes its range and
    // position from there. The values are kept even without a window.
    model().ScrollBarValue = value;
    model().ScrollBarMax = maximum;
    if (Form1* w = window()) w->showScrollBar();
}

void MainWindowServices::loadBackgroundPicture(const QString& path) {
    if (Form1* w = window()) w->loadBackgroundPicture(path);
}

void MainWindowServices::placeRowControls() {
    if (Form1* w = window()) w->placeRowControls();
}

void MainWindowServices::DoNothing() { lumi::DoNothing(); }

void MainWindowServices::keyboardDefaults() { 预定(); }

void MainWindowServices::Printye() {
    if (Form1* w = window()) w->Printye();
}

}  // namespace lumi
