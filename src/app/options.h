// The option switches of the main window's menus: each item changes one
// number of Settings and the check marks of itself (or of its group); what
// reads the number reads it when it works.  The switches are data, one
// table of on/off items and one of choice groups, so every switch follows
// the same rule.
#pragma once

#include <QString>
#include <vector>

namespace lumi {

class Form1;

// When an on/off item is marked, judged on the value after the click.
enum class MarkRule { NotOne, NotZero, Zero, One, Unchanged };
// What an item does after storing its value.
enum class AfterChange { Nothing, Repaint, GuideDashes, ExtraLines, Ruler, ProtectMode, Title };

struct ToggleOption {
    const char* item;
    int setting;
    MarkRule marked;
    AfterChange after;
};

struct ChoiceItem {
    const char* item;
    float value;
};
struct ChoiceGroup {
    int setting;
    std::vector<ChoiceItem> items;
    AfterChange after;
};

const std::vector<ToggleOption>& toggleOptions();
const std::vector<ChoiceGroup>& choiceGroups();

// Connects every option item of the window's menus.
void wireOptionMenus(Form1& window);

// The handlers, for the window and its tests.
void toggleOption(Form1& window, const ToggleOption& o);
void chooseOption(Form1& window, const ChoiceGroup& g, const ChoiceItem& item);
// "插入删除数量": index 0..9 stores index + 1; -1 is "一行", the whole line.
void Crsc1_Click(Form1& window, int index);
void Chancecrsc(Form1& window);
// "恢复预定": the restorable defaults, the marks from the values, a repaint.
void HFZD_Click(Form1& window);

}  // namespace lumi
