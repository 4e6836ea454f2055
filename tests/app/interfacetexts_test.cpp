// The interface-text tables against the windows they are written into: every
// entry names a control that exists and shows the entry's text once the
// window has loaded.
#include "app_test_support.h"

#include "app/articulation_dialog.h"
#include "app/exporttexts_dialog.h"
#include "app/mainwindow.h"
#include "app/pan_dialog.h"
#include "editing/tooldialogs_qt.h"
#include "instruments/converter_window.h"
#include "instruments/jukebox_window.h"
#include "instruments/keyboard.h"
#include "instruments/keyboard_window.h"
#include "layout/layout_windows.h"
#include "layout/small_dialogs.h"
#include "midiin/devicechooser_qt.h"
#include "midiin/optionsdialog.h"
#include "platform/midiout.h"
#include "texts/about.h"
#include "texts/interfacetexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <functional>
#include <memory>

using namespace lumi;

namespace {

std::unique_ptr<Form1> startedWindow(const QTemporaryDir& xdg) {
    qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    auto window = std::make_unique<Form1>();
    setServices(std::make_shared<MainWindowServices>(window.get()));
    StartOptions o;
    o.makeMidiOut = [] { return std::make_unique<RecordingOut>(); };
    o.printerUsable = [] { return true; };
    StartRoutine start(*window, o);
    if (start.run() != StartResult::Running) return nullptr;
    return window;
}

QString u(const char* s) { return QString::fromUtf8(s); }

// The captions that do not fit their control as laid out: a label or button
// narrower than its text needs (or, wrapping, lower than its lines need).
QStringList cutCaptions(QWidget* window, const QString& table) {
    QStringList cut;
    for (const TextEntry& e : textTable(table)) {
        if (e.kind != QLatin1String("caption")) continue;
        auto* w = qobject_cast<QWidget*>(findDesignControl(window, e.target));
        if (!w || !w->isVisibleTo(window) || w->isWindow()) continue;
        if (w->parentWidget() && w->parentWidget()->layout() && w->parentWidget()->layout()->indexOf(w) >= 0) continue;
        bool fits = true;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap())
            fits = l->heightForWidth(l->width()) <= l->height();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            // The style asks for a wide button whatever its text; the text itself must fit.
            fits = b->fontMetrics().horizontalAdvance(b->text()) + 4 <= b->width();
        else if (qobject_cast<QLabel*>(w))
            fits = w->sizeHint().width() <= w->width() + 1 && w->sizeHint().height() <= w->height() + 1;
        else if (qobject_cast<QAbstractButton*>(w))
            // A check box's hint counts its focus frame above and below the line.
            fits = w->sizeHint().width() <= w->width() + 1 && w->fontMetrics().height() <= w->height();
        if (!fits)
            cut << QStringLiteral("%1 %2: %3x%4 for %5x%6")
                       .arg(table, e.target)
                       .arg(w->sizeHint().width())
                       .arg(w->sizeHint().height())
                       .arg(w->width())
                       .arg(w->height());
    }
    return cut;
}

// The characters of every table that the given font draws as the box of a
// missing glyph, with the system's fallback faces taken into account.
QString boxedCharacters(const QFont& font) {
    auto picture = [&](char32_t c) {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(img.rect(), Qt::AlignCenter, QString::fromUcs4(&c, 1));
        return img;
    };
    const QImage box = picture(0x10FFFD);
    QSet<char32_t> seen;
    QString boxed;
    for (const QString& table : textTableNames())
        for (const TextEntry& e : textTable(table))
            for (char32_t c : e.text.toUcs4()) {
                if (c == U' ' || seen.contains(c)) continue;
                seen.insert(c);
                if (picture(c) == box) boxed += QString::fromUcs4(&c, 1);
            }
    return boxed;
}

using InterfaceTextsTest = AppTest;

}  // namespace

// The main window after its whole load: the load handler itself rewrites the
// status panels 2 to 6 from the score after the table, so only those differ.
TEST_F(InterfaceTextsTest, EveryMainWindowEntryShowsItsText) {
    QTemporaryDir xdg;
    auto window = startedWindow(xdg);
    ASSERT_NE(window, nullptr);
    QStringList faults = checkTextTable(window.get(), QStringLiteral("Form1"));
    const QStringList rewritten = {"StatusBar1/2", "StatusBar1/3", "StatusBar1/4", "StatusBar1/5", "StatusBar1/6"};
    faults.erase(std::remove_if(faults.begin(), faults.end(),
                                [&](const QString& f) {
                                    for (const QString& r : rewritten)
                                        if (f.startsWith(QStringLiteral("panel ") + r + QLatin1Char(':'))) return true;
                                    return false;
                                }),
                 faults.end());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // Drawn in the window's own face, every character of every table has its glyph.
    EXPECT_EQ(boxedCharacters(window->font()), QString());
    for (int panel = 1; panel <= 6; ++panel) {
        QLabel* l = window->statusPanel(panel);
        EXPECT_LE(l->sizeHint().width(), l->width()) << "panel " << panel << " cuts " << l->text().toStdString();
    }
    setServices(nullptr);
}

// The main window's layout texts that no table replaces, and keys that stay
// keys whatever the captions.
TEST_F(InterfaceTextsTest, MainWindowKeepsLayoutTooltipsAndKeys) {
    QTemporaryDir xdg;
    auto window = startedWindow(xdg);
    ASSERT_NE(window, nullptr);
    const std::pair<const char*, const char*> tips[] = {
        {"a31", "duo"}, {"a32", "rei"}, {"a33", "mi"}, {"a34", "fa"}, {"a35", "suo"}, {"a36", "la"}, {"a30", "xi"},
        {"a75", ""},    {"a79", ""},    {"a80", ""},   {"a85", ""},   {"a86", ""},    {"a101", ""}, {"a138", ""},
        {"a141", ""},   {"a340", ""},   {"a139", "此二符升级可能更换，建议慎重使用。"},
        {"a140", "此二符升级可能更换，建议慎重使用。"}, {"a2", "調出文件 "},
    };
    for (const auto& [key, tip] : tips)
        EXPECT_EQ(window->toolButton(QString::fromLatin1(key))->toolTip(), u(tip)) << key;
    EXPECT_EQ(window->statusPanel(1)->toolTip(), u("系统信息"));
    EXPECT_EQ(window->lineToolButton(u("弧线"))->toolTip(), u("画弧线"));
    EXPECT_EQ(window->lineToolButton(u("直线"))->toolTip(), u("画直线"));
    EXPECT_EQ(window->statusPanel(6)->objectName(), QStringLiteral("TOTALPAGE"));
    auto* tabs = window->findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), u("打印樂曲"));
    EXPECT_EQ(tabs->tabData(0).toString(), u("打印乐曲"));
    EXPECT_EQ(tabs->tabData(1).toString(), u("屏幕设置"));
    // Hidden items carry their traditional captions for when they are shown.
    EXPECT_FALSE(window->menuItem(QStringLiteral("fwzy"))->isVisible());
    EXPECT_EQ(window->menuItem(QStringLiteral("fwzy"))->text(), u("備用主頁"));
    EXPECT_EQ(window->menuItem(QStringLiteral("qhyy"))->text(), u("切換應用"));
    EXPECT_FALSE(window->menuItem(QStringLiteral("qhyy"))->isVisible());
    setServices(nullptr);
}

// The menu bar's layout: the order of the items and separators of a menu,
// their shortcuts and their states.
TEST_F(InterfaceTextsTest, MainMenusFollowTheLayout) {
    QTemporaryDir xdg;
    auto window = startedWindow(xdg);
    ASSERT_NE(window, nullptr);
    auto names = [&](const char* menu) {
        QStringList n;
        for (QAction* a : window->menuItem(u(menu))->menu()->actions()) n << a->objectName();
        return n.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names("m1"), u("opennew ZJQM m12 调五线谱 调入MIDI pal CXWJ m14 zhmidi IOUKBmkjhffuyi7 dysz dyyp 精密打印 "
                             "wndy scEPS fewrwer m16"));
    EXPECT_EQ(names("m3"), u("xingshang soiemswuc defwehhsu m31 starcraft warscreft m32"));
    EXPECT_EQ(names("XXSZ"), u("DSBYY heroes2 DSBECZ 声部设置3 DSBSCZ china 声部设置5 声部设置6 声部设置7 JXBCZ 声部设置9 "
                               "声部设置10 onn7v 声部设置11 声部设置12 声部设置13 声部设置14 声部设置15 slczld DXASDKJK BMSZ "
                               "xzmdsrsb szysbj SZZCZQ"));
    EXPECT_EQ(names("nxzh"), u("ytor zhd3g ytos ycpgfs zhd5g zhd6g zhd7g ytob zhd9g zhd10g uvntx3 zhd11g zhd12g zhd13g "
                               "zhd14g zhd15g yto16"));
    EXPECT_EQ(names("AXBZ"), u("ZQXTBZ ageofempire fwzyy fwzy yyjlts yyjlt cxzlt bbsm2"));
    QStringList bar;
    for (QAction* a : window->menuBar()->actions()) bar << a->objectName();
    EXPECT_EQ(bar.join(QLatin1Char(' ')), u("m1 qhyy m3 M4 XXSZ xtxx nxzh AXBZ"));

    struct State {
        const char* item;
        const char* shortcut;
        bool visible, enabled, checked;
    };
    const State states[] = {
        {"调五线谱", "Ctrl+F11", false, false, false}, {"精密打印", "Ctrl+P", true, true, false},
        {"dysz", "", true, false, false},              {"jpzysr", "Ctrl+Shift+F7", true, true, false},
        {"redofh", "Ctrl+A", true, false, false},      {"LXTS", "Ctrl+T", true, true, true},
        {"crsc1_0", "Ctrl+I", true, true, true},       {"crsc1_4", "Ctrl+U", true, true, false},
        {"YZSDJRS", "Ctrl+F", false, false, false},    {"xjtj", "", false, false, false},
        {"zidon", "", false, false, false},            {"zhwrtf", "", false, false, false},
        {"bbsm", "", true, true, true},                {"ZQXTBZ", "", true, true, false},
    };
    for (const State& s : states) {
        QAction* a = window->menuItem(u(s.item));
        ASSERT_NE(a, nullptr) << s.item;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(s.shortcut)) << s.item;
        EXPECT_EQ(a->isVisible(), s.visible) << s.item;
        // A hidden action reads as disabled whatever its own state.
        EXPECT_EQ(a->isEnabled(), s.enabled) << s.item;
        EXPECT_EQ(a->isChecked(), s.checked) << s.item;
    }
    setServices(nullptr);
}

// Every other window with a table, built and loaded as the editor opens it.
TEST_F(InterfaceTextsTest, EveryWindowEntryShowsItsTextAfterLoad) {
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        {"SeZiWindow", [] { return new SeZiWindowDialog; }},
        {"printshow", [] { return new PrintShowWindow; }},
        {"行设置Dialog", [] { return new LineSettingsDialog(0); }},
        {"Sezi2", [] { return new CreditsDialog; }},
        {"Form10", [] { return new TextEntryWindow; }},
        {"Form8", [] { return new KeyChooserDialog; }},
        {"小节号风格", [] { return new BarNumberStyleDialog; }},
        {"音色标记", [] { return new PartLabelsDialog; }},
        {"指定页码", [] { return new StartPageDialog; }},
        {"选择midi特性", [] { return new MidiOptionsDialog; }},
        {"Form4", [] {
             auto* w = new Form4;
             w->load();
             return w;
         }},
        {"frmDevCap", [] {
             auto* d = new DeviceChooserDialog;
             d->load();
             return d;
         }},
        {"frmAbout", [] {
             auto* w = new frmAbout;
             w->Form_Load();
             return w;
         }},
        {"设置跳转", [] { return makeJumpPicker(nullptr); }},
        {"Formbanquan", [] { return new ExportTextsDialog; }},
        {"form6", [] {
             model().Settings[S::FineAdjustKind] = 1;
             return new ArticulationDialog;
         }},
        {"Form3", [] { return new PanDialog; }},
        {"Form9", [] { return makeGraceNoteWindow(nullptr); }},
        {"FORMDZQ", [] {
             预定();
             return loadKeyboardWindow();
         }},
        {"Form7", [] {
             预定();
             if (model().Settings[K::VelocityEditMetre] == 0) model().Settings[K::VelocityEditMetre] = 4;
             return new Form7;
         }},
        {"Form2", [] {
             JukeboxPreload();
             auto* w = new Form2(nullptr);
             w->Form_Load();
             return w;
         }},
    };
    // Entries the load handler itself writes again after the table, as the
    // windows' own logic has it: the counters of the converter window, the
    // beat pattern's name, the current composer and lyricist, the chosen
    // articulation's button.
    const QStringList rewritten = {"Form4 caption SSPanel5", "Form4 caption SSPanel2", "Form4 caption SSPanel8",
                                   "Form7 caption SSPanel1", "Sezi2 text Text1",        "Sezi2 text Text2",
                                   "form6 caption Command1"};
    const std::tuple<const char*, const char*, const char*> kept[] = {
        {"Form9", "Command15", "清除第三音"}, {"Form9", "Command16", "输入第三音"},
        {"Form9", "Command17", "清除第四音"}, {"Form9", "Command18", "输入第四音"},
        {"设置跳转", "Command1(0)", "0"},      {"行设置Dialog", "Label1(0)", "調整行距"},
    };
    QStringList tables = textTableNames();
    tables.removeAll(QStringLiteral("Form1"));
    QStringList tested;
    for (const auto& [name, make] : windows) {
        const QString n = u(name);
        tested << n;
        std::unique_ptr<QWidget> w(make());
        ASSERT_NE(w, nullptr) << name;
        QStringList faults = checkTextTable(w.get(), n);
        faults.erase(std::remove_if(faults.begin(), faults.end(),
                                    [&](const QString& f) {
                                        return rewritten.contains(n + QLatin1Char(' ') + f.section(QLatin1Char(':'), 0, 0));
                                    }),
                     faults.end());
        EXPECT_TRUE(faults.isEmpty()) << name << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList cut = cutCaptions(w.get(), n);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(boxedCharacters(w->font()), QString()) << name;
        // Controls the table does not name keep their layout texts.
        for (const auto& [window, control, text] : kept)
            if (n == u(window)) {
                QObject* o = findDesignControl(w.get(), u(control));
                ASSERT_NE(o, nullptr) << control;
                EXPECT_EQ(o->property("text").toString(), u(text)) << control;
            }
    }
    tables.sort();
    tested.sort();
    EXPECT_EQ(tables, tested) << "a table without a window in this test, or the other way round";
}

// `lumitool window menu:NAME OUT.png` draws the main window with that menu
// open, its items in the table's captions; an unknown menu is refused.
TEST(LumitoolMenu, DrawsTheMainWindowWithAMenuOpened) {
    QTemporaryDir dir;
    auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUMISCORE_HOME"), dir.filePath(QStringLiteral("home")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMI_TOOL), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    const QString file = dir.filePath(QStringLiteral("m1.png"));
    const QString sub = dir.filePath(QStringLiteral("tsgj.png"));
    ASSERT_EQ(run({QStringLiteral("window"), QStringLiteral("Form1"), plain}), 0);
    ASSERT_EQ(run({QStringLiteral("window"), QStringLiteral("menu:m1"), file}), 0);
    ASSERT_EQ(run({QStringLiteral("window"), QStringLiteral("menu:TSGJ"), sub}), 0);
    EXPECT_EQ(run({QStringLiteral("window"), QStringLiteral("menu:nosuch"), file}), 2);
    const QImage a(plain), b(file), c(sub);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    // The file menu opens under its title at the left: the window differs there.
    int changed = 0;
    for (int y = 30; y < 200; ++y)
        for (int x = 0; x < 200; ++x) changed += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_GT(changed, 2000);
    // The submenu opens right of its parent menu, under the tools menu.
    int right = 0;
    for (int y = 150; y < 300; ++y)
        for (int x = 420; x < 640 && x < c.width(); ++x) right += a.pixel(x, y) != c.pixel(x, y);
    EXPECT_GT(right, 500);
}
