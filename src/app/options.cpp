/*
 * Applies the main window's option menus to the shared Settings array and keeps the check marks in
 * step with it. wireOptionMenus ties the menu items it finds to their handlers; toggleOption and
 * chooseOption then work from a table row, storing the number, setting the marks and running the
 * follow-up step last. The insert/delete counts and the restore item stand outside the tables and
 * have handlers of their own. The tables are built on first use and must stay unchanged
 * afterwards, since the connections of the choice groups refer into them.
 */
#include "options.h"

#include <QAction>
#include <QLabel>
#include <cmath>

#include "mainwindow.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/settings_index.h"

namespace lumi {

namespace {

// Settings the index table does not name: both are read by nothing else.
constexpr int kBeautifyScore = 1131;
constexpr int kDetectLineKind = 1601;

// The value passed in is the one just stored; current counts only for Unchanged, which hands the
// old mark back. The return below the switch serves a rule outside the enum.
bool markFor(MarkRule rule, float v, bool current) {
    switch (rule) {
    case MarkRule::NotOne: return v != 1;
    case MarkRule::NotZero: return v != 0;
    case MarkRule::Zero: return v == 0;
    case MarkRule::One: return v == 1;
    case MarkRule::Unchanged: return current;
    }
    return current;
}

// Runs once the new value and the marks are in place, because its branches read both: GuideDashes
// reads Settings, Ruler the mark of CCBZ.
void after(Form1& w, AfterChange what) {
    SettingsArray& s = model().Settings;
    switch (what) {
    case AfterChange::Nothing: break;
    case AfterChange::Repaint: services().Drawwn(0); break;
    case AfterChange::GuideDashes:
        // KCXT can be chosen only while the value is not 1: a click on CCYF that takes
        // HideGuideDashes from 0 to 1 greys it.
        if (QAction* k = w.menuItem(QStringLiteral("KCXT"))) k->setEnabled(s[S::HideGuideDashes] != 1);
        services().Drawwn(0);
        break;
    case AfterChange::ExtraLines:
        services().Drawwn(0);
        s[S::CursorPatchInvalid] = 1;
        break;
    case AfterChange::Ruler:
        if (QWidget* r = w.rulerPicture())
            r->setVisible(w.menuItem(QStringLiteral("CCBZ"))->isChecked());
        services().Drawwn(0);
        break;
    case AfterChange::ProtectMode:
        // Opening the options menu does nothing, and so does this.
        break;
    // Timer1_Timer writes tip text into the caption, so a marquee choice puts the plain one back.
    case AfterChange::Title: w.setCaption(model().MessageTable[Msg::MainCaption]); break;
    }
}

void setMark(Form1& w, const char* item, bool on) {
    if (QAction* a = w.menuItem(QString::fromLatin1(item))) {
        // Keeps the toggled and changed signals of this update from going out.
        const QSignalBlocker block(a);
        a->setCheckable(true);
        a->setChecked(on);
    }
}

}  // namespace

// The rule turns the stored number into a mark: from 0, one click on aqbh stores 1 and NotOne
// clears its mark, while a click on CCYF also stores 1 but One sets the mark.
const std::vector<ToggleOption>& toggleOptions() {
    static const std::vector<ToggleOption> t = {
        {"aqbh", S::SafetyOff, MarkRule::NotOne, AfterChange::Nothing},
        {"bbsm", S::DiscardRunSettings, MarkRule::NotOne, AfterChange::Nothing},
        {"GZFY", S::SoundFollowOff, MarkRule::NotOne, AfterChange::Nothing},
        {"Xsys", S::HideInstrumentNames, MarkRule::NotZero, AfterChange::Repaint},
        {"clgc", S::LyricsOff, MarkRule::NotOne, AfterChange::Repaint},
        {"xsztxjbh", S::MidScoreMetreOff, MarkRule::Zero, AfterChange::Repaint},
        {"yxhdqy", S::SlideSelectOff, MarkRule::Zero, AfterChange::Nothing},
        {"zdpdxjsz", S::BarDurationCheck, MarkRule::Zero, AfterChange::Nothing},
        {"zdjclxlx", kDetectLineKind, MarkRule::Zero, AfterChange::Nothing},
        {"ymqh", S::PageSwitchOff, MarkRule::NotOne, AfterChange::Nothing},
        {"CCYF", S::HideGuideDashes, MarkRule::One, AfterChange::GuideDashes},
        {"KCXT", S::ExtraGuideLines, MarkRule::One, AfterChange::ExtraLines},
        {"CCBZ", S::RulerShown, MarkRule::One, AfterChange::Ruler},
        {"LXTS", S::HideControlMarks, MarkRule::One, AfterChange::Repaint},
        {"ZDDD", S::AutoFlip, MarkRule::One, AfterChange::Nothing},
        {"mhyp", kBeautifyScore, MarkRule::NotZero, AfterChange::Repaint},
        {"XSFM", S::CoverShownOff, MarkRule::Zero, AfterChange::Nothing},
        {"scxz", S::ProtectMode, MarkRule::Unchanged, AfterChange::ProtectMode},
    };
    return t;
}

const std::vector<ChoiceGroup>& choiceGroups() {
    static const std::vector<ChoiceGroup> g = {
        {S::ScrollMode, {{"ashyygd", 0}, {"gjsbsjd", 1}}, AfterChange::Nothing},
        {S::BarsPerLine, {{"bzdtj", -1}, {"ssyf", 0}, {"sbyf", 1}, {"yhwxj", 2}}, AfterChange::Nothing},
        {S::ChordStacking, {{"zjqd", 0}, {"zddj", 1}}, AfterChange::Nothing},
        {S::ClefAddManual, {{"ZDTJ", 0}, {"SDTJ", 1}}, AfterChange::Nothing},
        {S::BeamColourOption, {{"BZS", 0}, {"LJSE", 1}}, AfterChange::Repaint},
        {S::BeamStyleHorizontal, {{"ZRLX", 0}, {"SPLX", 1}}, AfterChange::Repaint},
        {S::BeamPassesMany, {{"CLYC", 0}, {"CLDC", 1}}, AfterChange::Nothing},
        {S::OptimiseMemory, {{"YHSD", 0}, {"YHNC", 1}}, AfterChange::Nothing},
        {S::ShiftVariant, {{"fsezys", 0}, {"fsezyw", 1}}, AfterChange::Nothing},
        {S::MarqueeInterval, {{"PTJS", 500}, {"KSJS", 200}, {"TZJS", 0}}, AfterChange::Title},
    };
    return g;
}

void toggleOption(Form1& w, const ToggleOption& o) {
    float& v = model().Settings[o.setting];
    // Swaps 0 and 1. Other numbers do not reach that pair at once: 3 becomes 2, then 1, then 0.
    v = std::fabs(v - 1);
    QAction* a = w.menuItem(QString::fromLatin1(o.item));
    // A checkable item has toggled its own mark before its handler runs.
    const bool before = a && (a->isCheckable() ? !a->isChecked() : a->isChecked());
    setMark(w, o.item, markFor(o.marked, v, before));
    after(w, o.after);
}

void chooseOption(Form1& w, const ChoiceGroup& g, const ChoiceItem& item) {
    model().Settings[g.setting] = item.value;
    if (g.setting == S::MarqueeInterval) {
        // The marquee's marks follow its value: any value but 500 and 200 is "停止".
        const float v = item.value;
        for (const ChoiceItem& i : g.items)
            setMark(w, i.item, v == 500 ? i.value == 500 : v == 200 ? i.value == 200 : i.value == 0);
    } else {
        // Compared by address, so item must be an element of g.items itself; a copy would leave
        // the whole group unmarked.
        for (const ChoiceItem& i : g.items) setMark(w, i.item, &i == &item);
    }
    after(w, g.after);
}

void Chancecrsc(Form1& w) {
    // The byte array is a temporary, but it lives until setMark returns, so the pointer into it
    // stays valid.
    for (int i = 0; i <= 9; ++i) setMark(w, QStringLiteral("crsc1_%1").arg(i).toLatin1().constData(), false);
    setMark(w, "yihh", false);
}

void Crsc1_Click(Form1& w, int index) {
    Model& m = model();
    // Index 3 stores 4; a negative index stores the column span, which for columns 1 and 61 would
    // be 60.
    m.Settings[S::InsertDeleteCount] =
        index < 0 ? static_cast<float>(m.ColumnLimit - m.FirstColumn) : static_cast<float>(index + 1);
    Chancecrsc(w);
    if (index < 0) setMark(w, "yihh", true);
    else setMark(w, QStringLiteral("crsc1_%1").arg(index).toLatin1().constData(), true);
}

// The order matters: the marks are worked out from the stored values, so the defaults go in before
// Initform, and the repaint comes last to show them.
void HFZD_Click(Form1& w) {
    预定1();
    w.Initform();
    services().Drawwn(0);
}

// Call once per window: a second call would connect each item twice, and one click on a toggle
// would flip its setting and flip it back. Items the window lacks are skipped, and with w as
// context the connections end with the window.
void wireOptionMenus(Form1& w) {
    for (const ToggleOption& o : toggleOptions())
        if (QAction* a = w.menuItem(QString::fromLatin1(o.item)))
            QObject::connect(a, &QAction::triggered, &w, [&w, o] { toggleOption(w, o); });
    // The toggles are copied into their lambdas, but g and i are captured by reference: the static
    // table outlasts the connections, and chooseOption needs the item's own address.
    for (const ChoiceGroup& g : choiceGroups())
        for (const ChoiceItem& i : g.items)
            if (QAction* a = w.menuItem(QString::fromLatin1(i.item)))
                QObject::connect(a, &QAction::triggered, &w, [&w, &g, &i] { chooseOption(w, g, i); });
    for (int i = 0; i <= 9; ++i)
        if (QAction* a = w.menuItem(QStringLiteral("crsc1_%1").arg(i)))
            QObject::connect(a, &QAction::triggered, &w, [&w, i] { Crsc1_Click(w, i); });
    if (QAction* a = w.menuItem(QStringLiteral("yihh")))
        QObject::connect(a, &QAction::triggered, &w, [&w] { Crsc1_Click(w, -1); });
    if (QAction* a = w.menuItem(QStringLiteral("HFZD")))
        QObject::connect(a, &QAction::triggered, &w, [&w] { HFZD_Click(w); });
}

}  // namespace lumi
