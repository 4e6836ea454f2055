// The page setup window SeZiWindow ("頁面設置") without its widgets: the
// values of its controls and what each change does to Settings and the page
// geometry.  The window (pagesetup_window.h) shows this state and feeds the
// user's changes in; the score model drives it through the model services.
#pragma once

#include "drawing/atlas.h"
#include "model/model.h"

#include <array>
#include <functional>
#include <memory>

namespace lumi {

// Settings of the page-setup block that have no name elsewhere.
namespace PS {
constexpr int PreviewPage = 1176;
constexpr int PageOffsetY = 1198;   // whole-page offset, already in TopOffset
constexpr int PageOffsetX = 1199;   // whole-page offset, already in LeftMargin
constexpr int LineSpacing = 1200;   // shown and kept only
constexpr int Loading = 1221;       // 1 while the load procedure fills the controls
constexpr int Refreshing = 1222;    // 1 while the refresh button runs the preview
}  // namespace PS

// The window's scroll bars.
enum class PageBar { VScroll1, HScroll2, VScroll2, HScroll3, VScroll3, HScroll4, VScroll4, VScroll6, HScroll5, HScroll6, HScroll7, Count };

struct PageBarSpec {
    const char* name;
    bool vertical;
    int min, max, smallStep, largeStep;
    int layout;        // position in the window's layout
    int setting;       // index it stores into (0: FirstRowIndent)
};
const PageBarSpec& pageBarSpec(PageBar b);

// What the two command buttons run: the main window's print preview and print commands.
struct PageSetupCommands {
    std::function<void()> refresh;  // sizes the page picture, re-lays the window, runs the preview
    std::function<void()> print;
};
void setPageSetupCommands(PageSetupCommands c);

class PageSetupForm {
public:
    // Creating the window runs its load procedure.
    PageSetupForm();

    // Form_Load: fills the controls from Settings (returns at once while a
    // score's layout is being taken over).
    void Form_Load();
    // 保留初始化 ("keep the initialisation"): the layout read from a score file.
    void 保留初始化();
    // 清除老版面 ("clear the old layout"): takes the offsets back out of the geometry.
    void 清除老版面();

    // User actions; a check box's state has already changed when its click runs.
    void Check1_Click(int i);
    void Option1_Click(int k);
    void Option2_Click(int k);
    void Command10_Click(int k);
    void Command1_Click();
    void Command2_Click();
    // A control set by the user or a procedure: its handling runs only when the value changes.
    void setBar(PageBar b, int position);
    void setCheck(int i, bool checked);
    void selectOption1(int k);
    void selectOption2(int k);

    bool check(int i) const { return checks_[static_cast<size_t>(i)]; }
    int option1() const { return option1_; }
    int option2() const { return option2_; }
    bool option1Enabled(int k) const { return k == 0 || option1_1Enabled_; }
    bool option2Enabled(int k) const { return k == 0 || (k == 1 ? option2_1Enabled_ : option2_2Enabled_); }
    int bar(PageBar b) const { return bars_[static_cast<size_t>(b)]; }

    // Called whenever a value changes, so a window can show it.
    std::function<void()> changed;

private:
    void barChanged(PageBar b);
    void notify() { if (changed) changed(); }
    std::array<bool, 12> checks_{};
    std::array<int, static_cast<size_t>(PageBar::Count)> bars_{};
    int option1_ = 0;
    int option2_ = 0;
    bool option1_1Enabled_ = true, option2_1Enabled_ = true, option2_2Enabled_ = true;
    bool filling_ = false;
};

// The page setup window's state: created with its load procedure on first
// access, destroyed when the window closes (running 必须初始化).
PageSetupForm& seZiWindow();
bool seZiWindowExists();
void unloadSeZiWindow();

// The model services of the page layout: the new-score reset and the score
// reader reach the page setup through them.
class LayoutServices : public DrawingServices {
public:
    void pageSetupForgetLayout() override { seZiWindow().清除老版面(); }
    void pageSetupLoadControls() override { seZiWindow().Form_Load(); }
    void pageSetupTakeOver() override;
};

}  // namespace lumi
