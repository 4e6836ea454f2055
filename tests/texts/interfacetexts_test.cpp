// The engine that writes a table of interface texts into a window's controls.
#include "texts/interfacetexts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace lumi;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

template <typename T>
T* named(T* w, const char* name) {
    // Setting the name here and returning the same pointer lets a control be created, named and
    // stored in one expression. It works for widgets and actions alike, since both are QObjects.
    w->setObjectName(u(name));
    return w;
}

// A small window with one control of each kind a table writes.
struct Window {
    // Parent of the controls below, directly or through other widgets, so they are destroyed with
    // it and the pointers are valid only as long as the Window.
    QWidget root;
    QLabel* label0;
    QPushButton* button;
    QComboBox *list, *edit;
    QAction *item, *tool;
    QMenu* menu;
    QTabBar* tabs;
    QWidget* bar;
    QDialog* owned;
    Window() {
        // A design name with an index, such as Label1(0), corresponds to the object name Label1_0.
        label0 = named(new QLabel(u("旧"), &root), "Label1_0");
        button = named(new QPushButton(u("确 定"), &root), "Command1");
        list = named(new QComboBox(&root), "Combo1");
        list->addItems({u("一"), u("二")});
        edit = named(new QComboBox(&root), "Combo2");
        edit->setEditable(true);
        auto* menuBar = new QMenuBar(&root);
        menu = named(menuBar->addMenu(u("文件")), "m1");
        // The menu and the action that stands for it in the menu bar are separate objects, so both
        // get the name.
        menu->menuAction()->setObjectName(u("m1"));
        item = named(menu->addAction(u("保存")), "m14");
        auto* toolbar = named(new QToolBar(&root), "Toolbar1_2");
        tool = named(toolbar->addAction(QString()), "a49");
        tabs = named(new QTabBar(&root), "TabStrip1");
        tabs->addTab(u("打印乐曲"));
        tabs->addTab(u("屏幕设置"));
        bar = named(new QWidget(&root), "StatusBar1");
        // The status bar's panels have no names. A table addresses them by position, counted from
        // 1, so StatusBar1/2 is the second label.
        new QLabel(bar);
        new QLabel(bar);
        // A dialog the window owns is a window of its own: not searched.
        owned = named(new QDialog(&root), "Other");
        named(new QPushButton(u("别的"), owned), "Command9");
    }
};

}  // namespace

// Both calls return the entries at fault, so an empty list means that each entry found its control
// and that the control shows the text.
TEST(InterfaceTextEngine, WritesEveryKindOfTargetByDesignName) {
    Window w;
    // An entry is kind, target and text. The window's own title needs no control, so its target is
    // a dash. Toolbar1(2)/a49 names an action inside a toolbar, and TabStrip1/2 the second tab,
    // which Qt knows as index 1.
    const QList<TextEntry> table = {
        {u("title"), u("-"), u("標題")},
        {u("caption"), u("Label1(0)"), u("聲部 1")},
        {u("caption"), u("Command1"), u("確  定")},
        {u("text"), u("Combo1"), u("缺省")},
        {u("text"), u("Combo2"), u("缺省")},
        {u("caption"), u("m1"), u("開心創作")},
        {u("caption"), u("m14"), u("保存文件")},
        {u("tooltip"), u("Toolbar1(2)/a49"), u("黏貼方式1-PASTE-黏貼在所有聲部")},
        {u("tab"), u("TabStrip1/2"), u("屏幕設置")},
        {u("panel"), u("StatusBar1/2"), u("樂曲速度")},
        {u("paneltip"), u("StatusBar1/1"), u("系統信息")},
    };
    EXPECT_EQ(applyTextEntries(&w.root, table), QStringList());
    EXPECT_EQ(checkTextEntries(&w.root, table), QStringList());
    EXPECT_EQ(w.root.windowTitle(), u("標題"));
    EXPECT_EQ(w.label0->text(), u("聲部 1"));
    EXPECT_EQ(w.button->text(), u("確  定")) << "blanks are kept exactly";
    // The text is not among this list's items and the list cannot be edited, so nothing is
    // selected and the text appears as placeholder. The editable Combo2 takes it as its current
    // text.
    EXPECT_EQ(w.list->currentIndex(), -1);
    EXPECT_EQ(w.list->placeholderText(), u("缺省"));
    EXPECT_EQ(w.edit->currentText(), u("缺省"));
    EXPECT_EQ(w.menu->title(), u("開心創作"));
    EXPECT_EQ(w.item->text(), u("保存文件"));
    EXPECT_EQ(w.tool->toolTip(), u("黏貼方式1-PASTE-黏貼在所有聲部"));
    EXPECT_EQ(w.tabs->tabText(0), u("打印乐曲")) << "only the named tab changes";
    EXPECT_EQ(w.tabs->tabText(1), u("屏幕設置"));
    EXPECT_EQ(w.bar->findChildren<QLabel*>()[1]->text(), u("樂曲速度"));
    EXPECT_EQ(w.bar->findChildren<QLabel*>()[0]->toolTip(), u("系統信息"));
}

// Each entry fails for a reason of its own: an index no label has, a button that only the owned
// dialog has, an unknown action, a third tab of two, a seventh panel of two, and an unknown kind.
// One fault per entry is expected, so a failure must not end the run.
TEST(InterfaceTextEngine, NamesEntriesWithoutControlOrWithAnotherText) {
    Window w;
    const QList<TextEntry> table = {
        {u("caption"), u("Label1(1)"), u("聲部 2")},
        {u("caption"), u("Command9"), u("確定")},
        {u("tooltip"), u("Toolbar1(2)/a50"), u("黏貼")},
        {u("tab"), u("TabStrip1/3"), u("排版效果")},
        {u("panel"), u("StatusBar1/7"), u("共")},
        {u("malformed"), u("caption Command1"), QString()},
    };
    EXPECT_EQ(applyTextEntries(&w.root, table).size(), table.size());
    EXPECT_EQ(w.owned->findChild<QPushButton*>()->text(), u("别的")) << "another window's control is not written";
    // Command1 was not in the table just applied and still shows its first text, which differs
    // from the wanted one in a single character. The faults come in the order of the entries.
    const QStringList faults = checkTextEntries(&w.root, {{u("caption"), u("Command1"), u("確 定")}, table[0]});
    ASSERT_EQ(faults.size(), 2);
    EXPECT_EQ(faults[0], u("caption Command1: shows \"确 定\" instead of \"確 定\""));
    EXPECT_EQ(faults[1], u("caption Label1(1): no such control"));
}

// Only a number in brackets at the very end, with a name before it, turns into an underscore and
// the number. Text1(1)(2) therefore becomes Text1(1)_2, and whatever does not fit the form is
// looked up unchanged.
TEST(InterfaceTextEngine, ReadsAnElementsIndexOnlyFromATrailingNumberInBrackets) {
    QWidget root;
    // Each design name, and the object it must find (empty: none).
    const struct {
        const char* design;
        const char* object;
    } cases[] = {
        {"Text1(12)", "Text1_12"},
        {"Text1(1)(2)", "Text1(1)_2"},
        {"Text1(٣)", "Text1_٣"},  // any decimal digit counts as one
        {"(3)", "(3)"},            // an index needs a name before it
        {"Text1()", "Text1()"},
        {"Text1(a)", "Text1(a)"},
        {"Text1(1)x", "Text1(1)x"},
        {"Text1(1", "Text1(1"},
    };
    // All objects exist before the first lookup, so each name has to pick its own among similar
    // ones.
    for (const auto& c : cases) named(new QLabel(&root), c.object);
    for (const auto& c : cases) {
        QObject* found = findDesignControl(&root, u(c.design));
        ASSERT_NE(found, nullptr) << c.design;
        EXPECT_EQ(found->objectName(), u(c.object)) << c.design;
    }
    // Text1_12 exists, but the x after the bracket means there is no index, and no object bears
    // the full name.
    EXPECT_EQ(findDesignControl(&root, u("Text1(12)x")), nullptr);
}

TEST(InterfaceTextEngine, EveryShippedTableIsWellFormed) {
    // The seven kinds the engine test above writes. An entry of another kind, such as the
    // malformed one, would fail here.
    const QStringList kinds = {u("title"), u("caption"), u("text"), u("tooltip"), u("panel"), u("paneltip"), u("tab")};
    const QStringList names = textTableNames();
    EXPECT_GE(names.size(), 22);
    for (const QString& n : names) {
        const QList<TextEntry> t = textTable(n);
        EXPECT_FALSE(t.isEmpty()) << n.toStdString();
        for (const TextEntry& e : t) EXPECT_TRUE(kinds.contains(e.kind)) << n.toStdString() << ": " << e.target.toStdString();
    }
    // An unknown name gives an empty table instead of an error, so the emptiness check above also
    // catches a listed name that has no table.
    EXPECT_TRUE(textTable(u("NoSuchWindow")).isEmpty());
}
