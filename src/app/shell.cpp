#include "shell.h"

#include "playback/channels.h"
#include "playback/midiport.h"
#include "playback/player.h"

#include "editing/barlines.h"
#include "editing/filecommands.h"
#include "model/geometry.h"
#include "model/inifile.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/scoretext.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

#include <QRandomGenerator>
#include <cmath>

namespace lumi {

static std::unique_ptr<ShellState>& shellStore() {
    static std::unique_ptr<ShellState> s = std::make_unique<ShellState>();
    return s;
}
ShellState& shellState() { return *shellStore(); }
void resetShellState() { shellStore() = std::make_unique<ShellState>(); }

// A Single as Basic's Str would show it, without the leading blank: 100, 72.5.
static QString shortNumber(double v) { return QString::number(v, 'g', 7); }

// The tempo the score starts with, and while it plays the one in force:
// Settings[299] holds the values of the last marker a repaint or a compile
// applied, the last change point's rather than the first.
static double shownTempo() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    if (s[S::PlayStarted] == 1 && playerState().TempoInForce > 0) return playerState().TempoInForce;
    SettingsRecord& start = m.SettingsMarkers[0];
    return start.OwnSettings() == 1 ? start.Tempo() : s[S::Tempo];
}

QStringList PrintyeTexts() {
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    const auto& t = m.MessageTable;
    return {
        t[Msg::StatusTempo] + shortNumber(shownTempo()),
        t[Msg::StatusMetre] + shortNumber(s[S::BeatsPerBar]) + QStringLiteral("/") + shortNumber(s[S::BeatUnit]),
        t[Msg::StatusTotal] + shortNumber(s[S::VoiceCount]) + t[Msg::StatusParts],
        t[Msg::StatusLineBefore] + shortNumber(s[S::FirstVisibleRow] + 1) + t[Msg::StatusLineAfter],
        t[Msg::StatusTotal] + QString::number(m.ScrollBarMax) + t[Msg::StatusLineAfter],
    };
}

void Printye(ShellView& view) {
    const QStringList texts = PrintyeTexts();
    for (int i = 0; i < texts.size(); ++i) view.setStatusPanel(i + 2, texts[i]);
}

// ---------------------------------------------------------------------------
// Scroll bar and the score's length

// The line shown in display row d, when the maps hold one.
static std::optional<int> lineOfDisplayRow(int d) {
    const Model& m = model();
    if (!m.DisplayLineMap.inRange(d)) return std::nullopt;
    const int line = m.DisplayLineMap[d];
    if (line < -10 || line + 10 >= static_cast<int>(m.LineTexts.size())) return std::nullopt;
    return line;
}

void VScroll1_Change(ShellView& view, int value) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    m.ScrollBarValue = value;
    if (shellState().GridBusy) return;

    if (s[S::TextBoxesFixed] == 1) {
        const int first = s.whole(S::FirstVisibleRow);
        for (int k = 0; k < 4; ++k)
            if (auto line = lineOfDisplayRow(first + k)) m.lineText(*line) = scoreText(view.rowText(k));
    }

    s[S::FirstVisibleRow] = static_cast<float>(value);
    // The player's page switch only shows the music: playing never changes the
    // score, so it neither lengthens it nor adds the empty rows of a new page.
    const bool playing = s[S::PlayerRunning] == 1;
    if (!playing && s[S::LastLine] < s[S::FirstVisibleRow]) s[S::LastLine] = s[S::FirstVisibleRow];
    ensureGridLines(s.whole(S::LastLine) + 16);
    // The rows now shown may be rows the score has just reached: their bands
    // must have their heights before they are drawn, or they fall onto the first.
    ResetLineHeights();
    初始化线();
    services().Drawwn(0);

    // The last page is shown: the score grows by 16 rows, as far as the display maps reach.
    if (!playing && s.whole(S::FirstVisibleRow) > m.ScrollBarMax - 4 && m.ScrollBarMax + 16 - 1 <= kLastLineMax) {
        m.ScrollBarMax += 16;
        s[S::LastLine] = static_cast<float>(m.ScrollBarMax - 1);
        ensureGridLines(m.ScrollBarMax + 16);
        ResetLineHeights();
        view.showScrollBar();
        jxjx_Click();
    }

    const int first = s.whole(S::FirstVisibleRow);
    for (int k = 0; k < 4; ++k) {
        const auto line = lineOfDisplayRow(first + k);
        view.setRowText(k, line ? m.lineText(*line) : QString());
    }
    Printye(view);
}

QString shortenRefusedMessage() {
    return QStringLiteral("系統信息：最後十六行中還有內容，不能刪除。");
}

// Cells the score's growth writes by itself: bar lines and start-of-system bars.
static bool lineHoldsContent(int line) {
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    if (!g.lineAllocated(line)) return false;
    for (int c = g.firstColumn(); c <= g.lastColumn(); ++c)
        for (int r = Row::FirstStored; r <= Row::BarRow; ++r) {
            const int code = g.code(c, r, line);
            if (code == 0) continue;
            if (r == Row::BarRow && (code == CellCode::BarLine || code == CellCode::SystemStartBar)) continue;
            return true;
        }
    return false;
}

// The grid's line bound lowered, keeping the lines that remain.
static void shrinkGridLines(int lastLine) {
    ScoreGridArray& g = model().ScoreGrid;
    if (lastLine >= g.lastLine()) return;
    ScoreGridArray out;
    out.create(g.firstColumn(), g.lastColumn(), g.firstLine(), lastLine);
    for (int l = g.firstLine(); l <= lastLine; ++l) {
        if (!g.lineAllocated(l)) continue;
        for (int c = g.firstColumn(); c <= g.lastColumn(); ++c)
            for (int r = Row::Lowest; r <= Row::Highest; ++r) {
                const ScoreCell& cell = g.get(c, r, l);
                if (!(cell == ScoreCell{})) out(c, r, l) = cell;
            }
    }
    g = std::move(out);
}

void StatusBar1_PanelClick(ShellView& view, int panel) {
    if (panel != 6) return;
    Model& m = model();
    SettingsArray& s = m.Settings;
    if (m.ScrollBarMax > 16) {
        const int newMax = m.ScrollBarMax - 16;
        // The rows go without an undo step, so rows that hold anything stay.
        for (int l = std::max(0, newMax); l <= m.ScoreGrid.lastLine(); ++l) {
            if (lineHoldsContent(l)) {
                view.setStatusPanel(1, shortenRefusedMessage());
                return;
            }
        }
        const int lowest = std::max(0, m.ScrollBarMax - 20);
        if (m.ScrollBarValue > lowest) {
            view.showScrollBar();
            VScroll1_Change(view, lowest);
        }
        m.ScrollBarMax = newMax;
        shrinkGridLines(newMax + 16);
        s[S::Modified] = 1;
        view.showScrollBar();
    }
    s[S::FirstVisibleRow] = static_cast<float>(m.ScrollBarValue);
    if (s[S::LastLine] + 1 > m.ScrollBarMax) s[S::LastLine] = static_cast<float>(m.ScrollBarMax - 1);
    Printye(view);
}

// ---------------------------------------------------------------------------
// Timer

QString backupPath() { return ProgramFolder() + QStringLiteral("temp.mus"); }

bool WriteBackup() { return writeFileAtomic(backupPath(), scoreFileBytes()); }

// Short enough for the status panel: the other editor on the same folder keeps the backup.
QString noBackupNotice() { return QStringLiteral("系統信息：另一視窗運行中，不備份"); }

// The other editor has let the folder go: from now on this one's run is the
// one a crash leaves to the next start, with its score as the backup.
static void takeOverProgramFolder(ShellView& view, TimerPass& pass) {
    ShellState& st = shellState();
    const FolderTakeover t = st.takeProgramFolder();
    if (t == FolderTakeover::Held) return;
    st.takeProgramFolder = nullptr;
    if (t != FolderTakeover::Taken) return;
    st.ownsProgramFolder = true;
    pass.folderTakenOver = true;
    Saveini1();
    if (model().Settings[S::SafetyOff] == 0) pass.backupWritten = WriteBackup();
    view.setStatusPanel(1, QString());
}

TimerPass Timer1_Timer(ShellView& view, const Clock& clock, MidiOut& out) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ShellState& st = shellState();
    TimerPass pass;
    // However the score came to have percussion (opened, imported, a part
    // changed), its drums are read within a tick, before a note can ask.
    ReadyPercussionIfUsed(out);
    if (!st.ownsProgramFolder && st.takeProgramFolder) takeOverProgramFolder(view, pass);

    if (st.InputModeOn || s[S::InstantConvert] == 1 || s[S::CursorKeysOnly] == 1) {
        pass.entryCursorBranch = true;
        const int left = st.InputCursorColumn * m.ColumnWidth + m.LeftMargin - 60;
        const int shownRow = st.InputCursorLine - s.whole(S::FirstVisibleRow);
        const int top = shownRow * m.LinePitch + 1380 + m.HitOffset + m.TopOffset + 180;
        view.placeEntryCursor(left, top, shownRow >= 0 && shownRow <= 3);
        return pass;
    }

    const int voices = s.whole(S::VoiceCount);
    view.setScrollPageStep(s[S::ScrollMode] == 1 && voices > 4 ? voices : 4);

    s[S::AutosaveTicks] += 1;
    const double ticks = std::nearbyint(s[S::AutosaveTicks]);
    if (std::fmod(ticks, 2600.0) == 0 && s[S::SafetyOff] == 0 && st.ownsProgramFolder) pass.backupWritten = WriteBackup();

    st.TimerNow = clock.ms();
    s[S::MarqueeInterval] = 0;
    if (s[S::TipsDownloaded] == 1 && st.TimerNow - st.MarqueeLastStep > 500) {
        s[S::MarqueeWidth] += 1;
        if (s[S::MarqueeWidth] > 45) {
            s[S::MarqueeWidth] = 45;
            s[S::MarqueeOffset] += 1;
            if (s[S::MarqueeOffset] > s[S::MarqueeTextLength]) {
                s[S::MarqueeOffset] = 0;
                s[S::MarqueeWidth] = 1;
                s[S::TipsDownloaded] = 0;
                const int tip = static_cast<int>(33 * QRandomGenerator::global()->generateDouble() + 1);
                s[S::MarqueeTipIndex] = static_cast<float>(tip);
                s[S::MarqueeTextLength] = static_cast<float>(m.TipTexts[tip].size());
            }
        }
        const QString fill(45, QChar(0x5782));  // 垂
        const int width = std::clamp(s.whole(S::MarqueeWidth), 1, 45);
        const int offset = std::max(0, s.whole(S::MarqueeOffset));
        const int tip = std::clamp(s.whole(S::MarqueeTipIndex), 0, 40);
        view.setCaption(m.MessageTable[Msg::MainCaption] + QString(11, QLatin1Char(' ')) + fill.mid(width - 1) +
                        m.TipTexts[tip].mid(offset, width));
        st.MarqueeLastStep = st.TimerNow;
    }

    const int64_t now = clock.ms();
    const QVariant& noteOff = m.SessionVariants[3];
    if (s[S::PreviewDone] == 0 && noteOff.isValid() && noteOff.toUInt() != 0 &&
        now > m.SessionVariants[4].toLongLong() + m.SessionVariants[5].toLongLong()) {
        out.shortMsg(noteOff.toUInt());
        s[S::PreviewDone] = 1;
        pass.noteOffSent = true;
    }
    return pass;
}

QString marqueeItemFor(float interval) {
    if (interval == 500) return QStringLiteral("PTJS");
    if (interval == 200) return QStringLiteral("KSJS");
    return QStringLiteral("TZJS");
}

void PTJS_Click(ShellView& view) {
    model().Settings[S::MarqueeInterval] = 500;
    view.setCaption(model().MessageTable[Msg::MainCaption]);
}

void TZJS_Click(ShellView& view) {
    model().Settings[S::MarqueeInterval] = 0;
    view.setCaption(model().MessageTable[Msg::MainCaption]);
}

// ---------------------------------------------------------------------------
// Option marks

OptionMarks InitformMarks() {
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    OptionMarks o;
    auto& c = o.checked;
    auto pick = [&](std::initializer_list<const char*> items, const char* on) {
        for (const char* i : items) c[QString::fromLatin1(i)] = std::string_view(i) == on;
    };
    c[QStringLiteral("CCYF")] = s[S::HideGuideDashes] == 1;
    o.kcxtEnabled = s[S::HideGuideDashes] != 1;
    const int bars = s.whole(S::BarsPerLine);
    pick({"bzdtj", "ssyf", "sbyf", "yhwxj"}, bars == -1 ? "bzdtj" : bars == 0 ? "ssyf" : bars == 1 ? "sbyf" : "yhwxj");
    c[QStringLiteral("Xsys")] = s[S::HideInstrumentNames] != 0;
    c[QStringLiteral("aqbh")] = s[S::SafetyOff] != 1;
    pick({"ashyygd", "gjsbsjd"}, s[S::ScrollMode] == 0 ? "ashyygd" : "gjsbsjd");
    pick({"zjqd", "zddj"}, s[S::ChordStacking] == 1 ? "zddj" : "zjqd");
    pick({"ZDTJ", "SDTJ"}, s[S::ClefAddManual] == 0 ? "ZDTJ" : "SDTJ");
    pick({"LJSE", "BZS"}, s[S::BeamColourOption] == 1 ? "LJSE" : "BZS");
    pick({"CLYC", "CLDC"}, s[S::BeamPassesMany] == 1 ? "CLDC" : "CLYC");
    pick({"YHSD", "YHNC"}, s[S::OptimiseMemory] == 1 ? "YHNC" : "YHSD");
    // Chancecrsc clears the insert/delete counts first.
    const float count = s[S::InsertDeleteCount];
    for (int i = 0; i <= 9; ++i) c[QStringLiteral("crsc1_%1").arg(i)] = count >= 1 && count <= 10 && toInt32(count) - 1 == i;
    c[QStringLiteral("yihh")] = count >= 11;
    c[QStringLiteral("bbsm")] = s[S::DiscardRunSettings] != 1;
    c[QStringLiteral("XSFM")] = s[S::CoverShownOff] == 0;
    c[QStringLiteral("ZDDD")] = s[S::AutoFlip] == 1;
    c[QStringLiteral("CCBZ")] = s[S::RulerShown] == 1;
    o.rulerVisible = s[S::RulerShown] == 1;
    c[QStringLiteral("LXTS")] = s[S::HideControlMarks] == 1;
    pick({"ZRLX", "SPLX"}, s[S::BeamStyleHorizontal] == 0 ? "ZRLX" : "SPLX");
    c[QStringLiteral("ymqh")] = s[S::PageSwitchOff] != 1;
    const QString marquee = marqueeItemFor(s[S::MarqueeInterval]);
    for (const char* i : {"PTJS", "KSJS", "TZJS"}) c[QString::fromLatin1(i)] = marquee == QLatin1String(i);
    return o;
}

// ---------------------------------------------------------------------------
// Close and exit

bool Form_QueryUnload() {
    const SettingsArray& s = model().Settings;
    if (s[S::PickJoinPoint] == 1 || s[S::PlayState] == 2 || s[S::InstantConvert] == 1 || s[S::CursorKeysOnly] == 1) {
        prompts().ask(model().MessageTable[Msg::CloseRefused], QString(), PromptButtons::Ok);
        return false;
    }
    switch (YesNoCancel()) {
        case 2: return false;
        // A save that failed or was cancelled keeps the window: closing would lose the score.
        case 6: return M14_Click();
        default: return true;
    }
}

void Form_Unload() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    CloseMidiOut();
    if (s[S::DiscardRunSettings] != 0) {
        const float keep = s[S::DiscardRunSettings];
        Loadini();
        s[S::DiscardRunSettings] = keep;
    }
    // Another editor still running keeps the running marker it set, and one
    // that has ended keeps its cleared marker: this editor never changes it.
    if (shellState().ownsProgramFolder)
        Saveini();
    else
        SaveiniKeepingRunningFlag();
    s[S::ExitRequested] = 1;
}

}  // namespace lumi
