/*
 * Holds the state of the page setup and writes its changes into the model's Settings and page
 * geometry. A single form lives in store(), created and loaded by the first seZiWindow() call and
 * dropped by unloadSeZiWindow(). setCheck, selectOption1, selectOption2 and setBar change a
 * control and run its handler when the value is new, and the handlers do the writing and call
 * notify(). Form_Load fills the form from Settings, 保留初始化 from PageSetupMirror; the flags Loading,
 * filling_ and PageSetupMirrorLoading keep a fill from being taken for user input.
 */
#include "pagesetup.h"

#include "model/geometry.h"
#include "platform/dialogs.h"
#include "platform/vbnum.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// Indexed by the PageBar value, so the rows must keep the order of that enum. The setting 0 of
// HScroll7 is a filler: barChanged stores that bar in FirstRowIndent instead.
constexpr PageBarSpec kBars[] = {
    {"VScroll1", true, -1000, 990, 15, 60, 0, PS::PageOffsetY},
    {"HScroll2", false, -956, 956, 15, 60, 0, PS::PageOffsetX},
    {"VScroll2", true, -990, 990, 15, 60, 0, S::PageOffsetA},
    {"HScroll3", false, -1995, 1995, 15, 90, 0, S::PageOffsetB},
    {"VScroll3", true, -600, 600, 15, 60, 0, S::LineTextOffsetY},
    {"HScroll4", false, -195, 195, 15, 15, 0, S::LineTextOffsetX},
    {"VScroll4", true, -810, 1590, 15, 60, 0, PS::LineSpacing},
    {"VScroll6", true, 0, 390, 15, 60, 195, S::HeaderY},
    {"HScroll5", false, -30, 30, 15, 15, 0, S::HeaderX},
    {"HScroll6", false, -10, 10, 1, 1, 0, S::DashSpacing},
    {"HScroll7", false, 0, 30, 1, 1, 0, 0},
};

// The layout states of the twelve boxes (a new score's values).
constexpr bool kLayoutChecks[12] = {true, true, false, true, true, true, true, true, true, true, true, true};

PageSetupCommands& commands() {
    static PageSetupCommands c;
    return c;
}

std::unique_ptr<PageSetupForm>& store() {
    static std::unique_ptr<PageSetupForm> f;
    return f;
}

SettingsArray& settings() { return model().Settings; }
int whole(float v) { return toInt32(v); }

}  // namespace

const PageBarSpec& pageBarSpec(PageBar b) { return kBars[static_cast<size_t>(b)]; }

void setPageSetupCommands(PageSetupCommands c) { commands() = std::move(c); }

PageSetupForm::PageSetupForm() {
    for (int i = 0; i < 12; ++i) checks_[static_cast<size_t>(i)] = kLayoutChecks[i];
    // The layout positions are put in directly, without barChanged, so a new form alone leaves
    // Settings and geometry untouched.
    for (size_t b = 0; b < bars_.size(); ++b) bars_[b] = kBars[b].layout;
}

void PageSetupForm::setCheck(int i, bool on) {
    // A box that already has this state does not run its handler, which would flip the setting.
    if (checks_[static_cast<size_t>(i)] == on) return;
    checks_[static_cast<size_t>(i)] = on;
    Check1_Click(i);
}

void PageSetupForm::selectOption1(int k) {
    if (option1_ == k) return;
    option1_ = k;
    Option1_Click(k);
}

void PageSetupForm::selectOption2(int k) {
    if (option2_ == k) return;
    option2_ = k;
    Option2_Click(k);
}

void PageSetupForm::setBar(PageBar b, int position) {
    const PageBarSpec& spec = pageBarSpec(b);
    // Clamped before the comparison: 1200 on VScroll1 becomes 990, and if the bar stands there
    // already nothing runs.
    position = std::clamp(position, spec.min, spec.max);
    int& pos = bars_[static_cast<size_t>(b)];
    if (pos == position) return;
    pos = position;
    barChanged(b);
}

void PageSetupForm::Form_Load() {
    // During a take-over from the mirror the form keeps its layout positions, and 保留初始化 fills it
    // instead.
    if (model().PageSetupMirrorLoading == 1) return;
    SettingsArray& s = settings();
    // While Loading is 1, Check1_Click leaves the box settings alone; it stays set until the bars
    // are filled too.
    s[PS::Loading] = 1;
    filling_ = true;
    for (int i = 0; i < 12; ++i) setCheck(i, s[S::PageSetupBase + i] == 0);
    filling_ = false;
    if (s[S::PaperSize] == 1) selectOption1(1);
    const int lines = s.whole(S::LinesPerPage);
    // 8 and 0 both mean eight lines, 12 means twelve, and any other number selects sixteen.
    selectOption2(lines == 8 || lines == 0 ? 0 : lines == 12 ? 1 : 2);
    Model& m = model();
    setBar(PageBar::HScroll6, whole(s[S::DashSpacing]));
    setBar(PageBar::HScroll7, m.FirstRowIndent);
    // The offset bars shift the geometry by the difference from the setting. The setting already
    // holds the loaded value, so the difference is 0 and the margin is not moved a second time. A
    // stored -1200 would be clamped to -956, and LeftMargin would move by 244.
    setBar(PageBar::HScroll2, whole(s[PS::PageOffsetX]));
    setBar(PageBar::HScroll3, whole(s[S::PageOffsetB]));
    setBar(PageBar::HScroll4, whole(s[S::LineTextOffsetX]));
    setBar(PageBar::HScroll5, whole(s[S::HeaderX]));
    setBar(PageBar::VScroll1, whole(s[PS::PageOffsetY]));
    setBar(PageBar::VScroll2, whole(s[S::PageOffsetA]));
    setBar(PageBar::VScroll3, whole(s[S::LineTextOffsetY]));
    setBar(PageBar::VScroll4, whole(s[PS::LineSpacing]));
    setBar(PageBar::HScroll6, whole(s[S::DashSpacing]));
    setBar(PageBar::VScroll6, whole(s[S::HeaderY]));
    s[PS::Loading] = 0;
    notify();
}

void PageSetupForm::保留初始化() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    // The mirror starts at PageSetupBase, so a Settings index is reduced by that base.
    auto mirror = [&m](int index) { return m.PageSetupMirror[index - S::PageSetupBase]; };
    m.PageSetupMirrorLoading = 1;
    // With filling_ set, the click handler does not flip the setting but takes the box from it.
    filling_ = true;
    for (int i = 0; i < 12; ++i) setCheck(i, mirror(S::PageSetupBase + i) == 0);
    filling_ = false;
    selectOption1(mirror(S::PaperSize) == 1 ? 1 : 0);
    const int lines = whole(mirror(S::LinesPerPage));
    // Comes after the paper, because Option1_Click selects eight lines and would overwrite the
    // file's choice.
    selectOption2(lines == 8 || lines == 0 ? 0 : lines == 12 ? 1 : 2);
    // The file's whole-page offsets and note spacing are applied to the geometry:
    // the reader has stored them already, so the bars move it from where the
    // new-score reset left it (no offset) to the file's values.
    for (PageBar b : {PageBar::VScroll1, PageBar::HScroll2, PageBar::HScroll5})
        s[pageBarSpec(b).setting] = static_cast<float>(bar(b));
    setBar(PageBar::HScroll6, whole(mirror(S::DashSpacing)));
    // With the setting put back to the bar's 0, a file value of 150 gives a difference of 150, and
    // LeftMargin moves by that much.
    setBar(PageBar::HScroll2, whole(mirror(PS::PageOffsetX)));
    setBar(PageBar::HScroll3, whole(mirror(S::PageOffsetB)));
    setBar(PageBar::HScroll4, whole(mirror(S::LineTextOffsetX)));
    setBar(PageBar::VScroll1, whole(mirror(PS::PageOffsetY)));
    setBar(PageBar::VScroll2, whole(mirror(S::PageOffsetA)));
    setBar(PageBar::VScroll6, whole(mirror(S::HeaderY)));
    setBar(PageBar::VScroll3, whole(mirror(S::LineTextOffsetY)));
    setBar(PageBar::HScroll5, whole(mirror(S::HeaderX)));
    setBar(PageBar::VScroll4, whole(mirror(PS::LineSpacing)));
    setBar(PageBar::HScroll6, whole(mirror(S::DashSpacing)));
    // A bar clamped to its range stores what it shows.
    for (PageBar b : {PageBar::VScroll1, PageBar::HScroll2, PageBar::HScroll5})
        if (s[pageBarSpec(b).setting] != static_cast<float>(bar(b))) barChanged(b);
    m.PageSetupMirrorLoading = 0;
    notify();
}

// Moving these bars to 0 also takes their shifts back: VScroll1 at 150 gives a difference of -150,
// which TopOffset loses again.
void PageSetupForm::清除老版面() {
    setBar(PageBar::VScroll4, 0);
    setBar(PageBar::VScroll1, 0);
    setBar(PageBar::HScroll5, 0);
    setBar(PageBar::HScroll2, 0);
    notify();
}

void PageSetupForm::Check1_Click(int i) {
    SettingsArray& s = settings();
    const int index = S::PageSetupBase + i;
    if (s[PS::Loading] == 0) {
        // A box is on when its setting is 0, so a click turns 0 into 1 and 1 into 0. The next line
        // then reads the box from the setting, so that the two agree.
        if (!filling_) s[index] = std::abs(s[index] - 1);
        checks_[static_cast<size_t>(i)] = s[index] == 0;
    }
    s[S::LyricsOff] = s[S::LineTextsHidden];
    notify();
}

void PageSetupForm::Option1_Click(int k) {
    SettingsArray& s = settings();
    Model& m = model();
    option1_ = k;
    if (k == 1) {
        s[S::PaperSize] = 1;
        // Must precede the PrintAdjust assignment: when the line count changes, Option2_Click
        // writes 105 into the third entry, and 16K needs -75 there. Sixteen lines are not offered
        // on this paper.
        selectOption2(0);
        option2_2Enabled_ = false;
        // 16K keeps A4's top margin: the page is shorter, but the narrower
        // line pitch already fits its lines above the page number.
        m.PrintAdjust = {-200, 0, -75};
    } else {
        selectOption2(0);
        s[S::PaperSize] = 0;
        option2_1Enabled_ = option2_2Enabled_ = true;
        m.PrintAdjust = {0, 0, 105};
    }
    notify();
}

void PageSetupForm::Option2_Click(int k) {
    SettingsArray& s = settings();
    Model& m = model();
    option2_ = k;
    option1_1Enabled_ = true;
    // Another line count changes the division into pages, so the preview goes back to the first
    // one.
    s[PS::PreviewPage] = 0;
    if (k == 0) {
        s[S::LinesPerPage] = 8;
        m.PrintAdjust[2] = 105;
    } else if (k == 1) {
        s[S::LinesPerPage] = 12;
        m.PrintAdjust[2] = s[S::PaperSize] == 1 ? -465 : -405;
    } else {
        // Sixteen lines lock out 16K, the counterpart of the lock in Option1_Click.
        option1_1Enabled_ = false;
        s[S::LinesPerPage] = 16;
        m.PrintAdjust[2] = -630;
    }
    notify();
}

void PageSetupForm::barChanged(PageBar b) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    // VScroll1, HScroll2 and HScroll5 read the old setting before overwriting it, because the
    // geometry moves by the difference and not to the position itself.
    const int pos = bar(b);
    const int index = pageBarSpec(b).setting;
    switch (b) {
    case PageBar::VScroll1: {
        const int d = pos - whole(s[index]);
        s[index] = static_cast<float>(pos);
        m.TopOffset += d;
        break;
    }
    case PageBar::HScroll2: {
        const int d = pos - whole(s[index]);
        s[index] = static_cast<float>(pos);
        m.LeftMargin += d;
        break;
    }
    case PageBar::HScroll5: {
        const int d = pos - whole(s[index]);
        s[index] = static_cast<float>(pos);
        m.ColumnWidth += d;
        // Wider columns push the margin left in proportion. With a difference of 15, a ColumnLimit
        // of 40 and a FirstColumn of 2, it moves by 15 * 40 / 2 = 300. FirstColumn must not be 0.
        m.LeftMargin = toInt32(m.LeftMargin - static_cast<double>(d) * m.ColumnLimit / m.FirstColumn);
        break;
    }
    case PageBar::VScroll4:
        s[index] = static_cast<float>(pos);
        // The pitch returns to the default before the line heights are reset, so earlier spacing
        // does not add up.
        m.LinePitch = m.DefaultLineHeight;
        ResetLineHeights();
        break;
    case PageBar::HScroll7:
        m.FirstRowIndent = pos;
        break;
    default:
        s[index] = static_cast<float>(pos);
        break;
    }
    notify();
}

void PageSetupForm::Command10_Click(int k) {
    Model& m = model();
    // A reference into the table, so the assignments below change the model's font at once.
    FontSpec& f = m.FontTable[k == 1 ? 1 : 2];
    // Cancel keeps the fonts as they were.
    const auto chosen = dialogs().chooseFont(QString(), FontChoice{f.name, static_cast<double>(f.size), f.bold != 0, false});
    if (!chosen) return;
    if (!chosen->name.isEmpty()) f.name = chosen->name;
    f.bold = chosen->bold ? 1 : 0;
    if (k == 1) {
        // The size is taken over for the lyric font alone; the digit font keeps its size and has
        // the glyph atlas rebuilt for the new face.
        f.size = toInt32(chosen->size);
    } else {
        services().BuildGlyphAtlas();
    }
    notify();
}

void PageSetupForm::Command1_Click() {
    // Does nothing until setPageSetupCommands has supplied the command.
    if (commands().refresh) commands().refresh();
}

void PageSetupForm::Command2_Click() {
    if (commands().print) commands().print();
}

PageSetupForm& seZiWindow() {
    auto& f = store();
    if (!f) {
        f = std::make_unique<PageSetupForm>();
        // The form is in the store before it loads, so a nested seZiWindow() call finds it instead
        // of creating another.
        f->Form_Load();
    }
    return *f;
}

bool seZiWindowExists() { return store() != nullptr; }

// Fills the form from the mirror, creating it if need be. 保留初始化 clears the flag at its end, and
// later forms load from Settings again.
void LayoutServices::pageSetupTakeOver() {
    // A window first created here skips its load procedure.
    model().PageSetupMirrorLoading = 1;
    seZiWindow().保留初始化();
}

void unloadSeZiWindow() {
    // Without a form there is nothing to drop, and 必须初始化 is not run either.
    if (!store()) return;
    store().reset();
    必须初始化();
}

}  // namespace lumi
