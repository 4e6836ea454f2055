/*
 * Resets the shared model to known values and converts scores with wide lines to the 57-column
 * layout. Work goes directly into the one object model() returns: settings, part tables, line and
 * settings records, the cell grid and the undo rings, with services() told of changes the window
 * has to show. A new score is built in dependency order: plain values first, then the grid, then
 * settings record 0 copied from the finished tables, and last the line maps, heights and drawing.
 * The conversion copies the old cells out, recreates the grid with new column limits and writes
 * them back at recomputed places.
 */
#include "newscore.h"

#include "geometry.h"
#include "linemaps.h"
#include "model.h"

#include <algorithm>

namespace lumi {

void ClearUNDO() {
    Model& m = model();
    // Each ring is refilled with 31 blank entries instead of being emptied, so indexes 0 to 30
    // stay valid after a clear.
    m.UndoRing.assign(31, Ctrlz{});
    m.RedoRing.assign(31, Ctrlz{});
    m.undoButtonsEnabled = false;
    m.redoButtonEnabled = false;
    services().undoButtonsChanged(false);
}

void SetDefaultFonts() {
    Model& m = model();
    // Each entry is name, size and bold flag. The seven slots are the ones a version 4.0 score
    // file stores, so a loaded score of that version replaces these defaults.
    m.FontTable[0] = {m.TextFontName, 20, 0};
    m.FontTable[1] = {m.TextFontName, 10, 0};
    m.FontTable[2] = {m.FallbackFontName, 14, 0};
    m.FontTable[3] = {QStringLiteral("Lxfont1"), 20, 0};
    m.FontTable[4] = {m.TextFontName, 15, 0};
    m.FontTable[5] = {m.TextFontName, 15, 0};
    m.FontTable[6] = {m.TextFontName, 15, 0};
}

void ensureGridLines(int lastLine) {
    ScoreGridArray& g = model().ScoreGrid;
    // The grid only ever grows here; a request for a line it already has leaves it alone, so
    // callers need not check first.
    if (g.lastLine() < lastLine) g.growLines(lastLine);
}

// The part tables of the current score back to their defaults.
static void resetPartTables(SettingsArray& s) {
    // Entries 17 to 20 are outside this loop, although settings record 0 copies them too; a caller
    // that needs them cleared does it itself, as Newclear does.
    for (int p = 0; p <= 16; ++p) {
        s[S::PartLevel(p)] = 110;
        s[S::BeatAccent(p)] = 116;
        s[S::PartProgram(p)] = 0;
        s[S::DrumFlag(p)] = 0;
        s[S::PartWait(p)] = 0;
        s[S::StaffGroup(p)] = 0;
    }
    s[S::BeatsPerBar] = 4;
    s[S::BeatUnit] = 4;
    // These four must follow the loop, which has just given every entry the general accent of 116.
    s[S::BeatAccent(0)] = 120;
    s[S::BeatAccent(1)] = 100;
    s[S::BeatAccent(2)] = 110;
    s[S::BeatAccent(3)] = 90;
}

void fillSettingsRecord0FromSettings(bool withStaffGroups) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    SettingsRecord& r = m.SettingsMarkers[0];
    // A save writes only the marker records whose OwnSettings is 1, so this flag is what gets
    // record 0 into the file.
    r.OwnSettings() = 1;
    r.BeatsPerBar() = toInt32(s[S::BeatsPerBar]);
    r.BeatUnit() = toInt32(s[S::BeatUnit]);
    r.Tempo() = toInt32(s[S::Tempo]);
    r.OctaveRegister() = toInt32(s[S::OctaveRegister]);
    for (int k = 0; k <= 20; ++k) {
        r.BeatAccents(k) = toInt32(s[S::BeatAccent(k)]);
        r.PartPrograms(k) = toInt32(s[S::PartProgram(k)]);
        r.DrumFlags(k) = toInt32(s[S::DrumFlag(k)]);
        r.PartWaits(k) = toInt32(s[S::PartWait(k)]);
        r.PartLevels(k) = toInt32(s[S::PartLevel(k)]);
        // The version 2.0 reader passes false, because that format carries no staff groups; the
        // groups already in the record then stay as they are.
        if (withStaffGroups) r.StaffGroups(k) = toInt32(s[S::StaffGroup(k)]);
    }
}

void Newclear() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    m.ImportedFromMidi = 0;
    m.ImportedSourcePath.clear();
    m.LineTextLayer = 27;
    ClearUNDO();
    // Line records start at index -1, not 0, so the loop has to as well.
    for (int l = -1; l <= kLineRecordLast; ++l) m.LineSettings[l] = LineRecord{};

    s[S::HeaderY] = 195;
    s[S::PaperSize] = 0;
    services().pageSetupForgetLayout();
    s[S::LinesPerPage] = 8;
    services().pageSetupLoadControls();
    for (int i = 1180; i <= 1220; ++i) s[i] = 0;

    SetDefaultFonts();
    s[S::VoiceCount] = 1;
    s[S::HeaderY] = 195;
    // A new score prints on A4: all three print adjustments take their A4
    // values, or a 16K choice of the score before would still move the page.
    m.PrintAdjust = {0, 0, 105};

    m.WorkTitle.clear();
    m.CopyrightText.clear();
    m.AdditionalInfo.clear();
    m.ComposerText.clear();
    m.LyricistText.clear();
    m.HeaderText3.clear();
    // A new score names no picture of its own.
    m.ScorePicture.reset();
    // While this is false, a save takes the picture name from BackgroundPicture instead of
    // ScorePicture.
    m.ScorePictureRead = false;

    s[S::HideInstrumentNames] = 1;
    s[S::LastLine] = 15;
    s[S::FirstVisibleRow] = 0;
    s[S::GroupBarsNotJoined] = 0;
    s[S::LyricsOff] = 0;

    m.ScrollBarValue = 0;
    // The maximum is LastLine + 1, here 15 + 1, the same relation loading a score and the
    // re-layout keep.
    m.ScrollBarMax = 16;
    services().scrollBarChanged(0, 16);

    m.FirstRowIndent = 0;

    for (int i = 0; i <= 39; ++i) m.VoiceLabels[i].clear();
    m.KeyOffsets.fill(0);
    for (auto& t : m.LineTexts) t.clear();
    // Only the records a score wrote are cleared: the others are still on
    // untouched zero pages, which writing zeros would make resident.
    for (int n = 0; n <= kMarkerLast; ++n)
        if (!m.SettingsMarkers[n].isZero()) m.SettingsMarkers[n] = SettingsRecord{};

    services().resetChangePointSlider();

    // The columns come from the model's current limits, which are not reset here. Lines up to 32
    // leave room beyond the last score line, 15.
    m.ScoreGrid.create(m.FirstColumn - 2, m.ColumnLimit + 2, -15, 32);

    resetPartTables(s);
    // The entries past the parts a score can have are cleared too: a file's
    // values there would otherwise reach settings record 0 of every later score.
    for (int p = 17; p <= 20; ++p)
        for (int i : {S::PartLevel(p), S::BeatAccent(p), S::PartProgram(p), S::DrumFlag(p), S::PartWait(p),
                      S::StaffGroup(p)})
            s[i] = 0;
    s[S::Tempo] = 100;
    s[S::OctaveRegister] = 0;
    s[S::SelectedVoice] = 0;
    for (int c = 0; c <= 15; ++c) s[S::ChannelPan(c)] = 64;

    // Has to come after the part tables, tempo and octave register are set, since it copies their
    // present values into the record.
    fillSettingsRecord0FromSettings(true);

    // Maps first, then heights, then the initialisation: loading a score ends with the same three
    // calls in the same order.
    BuildLineMaps();
    ResetLineHeights();
    必须初始化();
    services().BuildGlyphAtlas();
    services().Drawwn(0);
}

void 预定1() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::HideInstrumentNames] = 1;
    s[S::GroupBarsNotJoined] = 0;
    s[S::ScrollMode] = 0;
    s[S::ChordStacking] = 0;
    s[S::BarsPerLine] = 1;
    s[S::HideGuideDashes] = 0;
    m.BarNumbersShown = 0;
    m.BackgroundPicture.reset();
    s[S::MarqueeInterval] = 500;
    s[S::BeamStyleHorizontal] = 1;
    s[S::CoverShownOff] = 0;
    s[S::AccentAdjust] = 1.1f;
    s[S::FermataAdjust] = 1.5f;
    s[S::VelocityFactor] = 1;
    s[S::InsertDeleteCount] = 1;
    s[S::ClefAddManual] = 0;
    s[S::ProtectMode] = 0;
    s[S::StaccatoAdjust] = 3;
    // The factor is the adjust value in eighths: 3 gives 0.375 here, and 7 gives 0.875 for the
    // gate below. Change both of a pair together.
    s[S::StaccatoFactor] = 3.0f / 8.0f;
    s[S::GateAdjust] = 7;
    s[S::GateFactor] = 7.0f / 8.0f;
    s[S::DiscardRunSettings] = 0;
    s[S::BeamPassesMany] = 1;
    s[S::BeamColourOption] = 0;
    s[S::OptimiseMemory] = 0;
    s[S::HideControlMarks] = 1;
    s[S::RulerShown] = 0;
    s[S::AutoFlip] = 0;

    m.BackgroundColour = 0xFFFFFF;
    m.SeZi.Value = 0xC0C0C0;
    // This also puts the meter back to 4/4 but leaves the tempo alone. Settings record 0 is not
    // refilled afterwards, so it keeps its earlier values.
    resetPartTables(s);
    s[S::OctaveRegister] = 0;
    s[S::SelectedVoice] = 0;
    for (int c = 0; c <= 15; ++c) s[S::ChannelPan(c)] = 64;
}

void RelayoutTo57Columns() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    // The clamp keeps the part count usable as a divisor and multiplier in the line arithmetic
    // below.
    const int voices = std::clamp(s.whole(S::VoiceCount), 1, 16);
    const int oldLimit = m.ColumnLimit;
    const int oldFirstNote = m.FirstNoteColumn;
    const int headColumn = m.FirstColumn;
    // ColumnLimit is exclusive: with a limit of 77 and first note column 3, a system holds 74 note
    // columns. The minimum of 1 protects the later division.
    const int oldWidth = std::max(1, oldLimit - oldFirstNote);
    const int lastLine = std::max(0, s.whole(S::LastLine));
    // Lines of one system are consecutive, one per part. With lastLine 15 and 2 parts this is 15 /
    // 2 + 1 = 8 systems.
    const int systems = lastLine / voices + 1;
    constexpr int kLowRow = Row::FirstStored;       // rows -3..36 travel with their column
    constexpr int kHighRow = Row::FillCounter;
    constexpr int kRows = kHighRow - kLowRow + 1;

    s[S::BlockSelectState] = 1;
    s[S::BlockStartColumn] = static_cast<float>(m.FirstNoteColumn);
    s[S::BlockStartRow] = 11;
    s[S::BlockStartLine] = 0;
    s[S::ClearSelectionPending] = 1;
    s[S::SelectionBoxExtra] = -50;
    s[S::BlockSelectState] = 0;
    s[S::SelectionBoxExtra] = 60;
    s[S::BlockEndColumn] = static_cast<float>(m.ColumnLimit);
    s[S::BlockEndRow] = 34;
    s[S::BlockEndLine] = 15;

    // The whole score as one run of columns, every part of a system side by side.
    // (Copying only the systems up to line 15 would drop the rest of a longer score.)
    auto columnHolds = [&](int sys, int c) {
        // One filled cell in any part makes the column count for all parts, which keeps the parts
        // aligned when the run is cut off.
        for (int p = 0; p < voices; ++p) {
            const int line = sys * voices + p;
            if (!m.ScoreGrid.lineAllocated(line)) continue;
            for (int r = kLowRow; r <= kHighRow; ++r)
                if (!(m.ScoreGrid.get(c, r, line) == ScoreCell{})) return true;
        }
        return false;
    };
    const size_t flowLength = static_cast<size_t>(systems) * static_cast<size_t>(oldWidth);
    size_t used = 0;
    // Searches backwards and stops at the first filled column, so used is that column's index plus
    // one. With 74 columns a system, column 5 of system 1 gives 74 + 2 + 1 = 77. An empty score
    // leaves it 0.
    for (int sys = systems - 1; sys >= 0 && used == 0; --sys)
        for (int c = oldLimit - 1; c >= oldFirstNote && used == 0; --c)
            if (columnHolds(sys, c)) used = static_cast<size_t>(sys) * oldWidth + static_cast<size_t>(c - oldFirstNote) + 1;
    // Only the columns up to the last one that holds anything are kept in memory.
    std::vector<ScoreCell> flow(used * static_cast<size_t>(voices) * kRows);
    auto flowCell = [&](size_t idx, int part, int row) -> ScoreCell& {
        // Ordered by column, then part, then row, with 40 rows to a part. With 2 parts, column 3
        // of part 1 starts at (3 * 2 + 1) * 40 = 280.
        return flow[(idx * static_cast<size_t>(voices) + static_cast<size_t>(part)) * kRows +
                    static_cast<size_t>(row - kLowRow)];
    };
    for (size_t idx = 0; idx < used; ++idx) {
        const int sys = static_cast<int>(idx / static_cast<size_t>(oldWidth));
        const int c = oldFirstNote + static_cast<int>(idx % static_cast<size_t>(oldWidth));
        for (int p = 0; p < voices; ++p) {
            const int line = sys * voices + p;
            if (!m.ScoreGrid.lineAllocated(line)) continue;
            for (int r = kLowRow; r <= kHighRow; ++r) {
                const ScoreCell& cell = m.ScoreGrid.get(c, r, line);
                if (!(cell == ScoreCell{})) flowCell(idx, p, r) = cell;
            }
        }
    }
    // The line head (the key cell's column) of each old system goes to the new
    // system in which that old system's music now begins.
    struct Head {
        int newSystem;
        int part;
        std::vector<ScoreCell> cells;
    };
    std::vector<Head> heads;
    constexpr int kNewWidth = 57 - 3;
    for (int sys = 0; sys < systems; ++sys) {
        for (int p = 0; p < voices; ++p) {
            const int line = sys * voices + p;
            if (!m.ScoreGrid.lineAllocated(line)) continue;
            std::vector<ScoreCell> cells(kRows);
            bool any = false;
            for (int r = kLowRow; r <= kHighRow; ++r) {
                cells[static_cast<size_t>(r - kLowRow)] = m.ScoreGrid.get(headColumn, r, line);
                any = any || !cells[static_cast<size_t>(r - kLowRow)].empty();
            }
            // Integer division finds the new system holding the old system's first column. From 74
            // columns to 54, old systems 0, 1, 2, 3 go to 0, 1, 2, 4.
            if (any) heads.push_back({sys * oldWidth / kNewWidth, p, std::move(cells)});
        }
    }
    s[S::ShiftAmount] = static_cast<float>(flowLength);

    // The new limits must be set before the grid is created from them, and after all reading of
    // the old grid, which used the old ones.
    m.ColumnLimit = 57;
    m.FirstColumn = 2;
    m.FirstNoteColumn = 3;
    // Rounds up, so a partly filled system counts: 77 columns give (77 + 53) / 54 = 2.
    const int newSystems = static_cast<int>((used + kNewWidth - 1) / kNewWidth);
    int newLast = lastLine;
    while (newSystems * voices - 1 > newLast && newLast + 16 <= kLastLineMax) newLast += 16;
    s[S::LastLine] = static_cast<float>(newLast);
    m.ScrollBarMax = newLast + 1;
    // Leaves at least 16 spare lines past the last one. For an old last line of 15 the first term
    // is 37, which wins if the length stayed 15; a new last line of 31 gives 47.
    const int bound = std::max(toInt32(static_cast<double>(lastLine) * 81.0 / 57.0 + 16.0), newLast + 16);
    m.ScoreGrid.create(m.FirstColumn - 2, m.ColumnLimit + 2, -15, bound);

    s[S::EditColumn] = static_cast<float>(m.FirstNoteColumn);
    s[S::EditRow] = 11;
    s[S::EditLine] = 0;
    for (size_t idx = 0; idx < used; ++idx) {
        const int sys = static_cast<int>(idx / kNewWidth);
        const int col = m.FirstNoteColumn + static_cast<int>(idx % kNewWidth);
        for (int p = 0; p < voices; ++p) {
            const int line = sys * voices + p;
            // Reached only when the growth above stopped at its limit; columns falling on lines
            // past the grid are then left out.
            if (line > m.ScoreGrid.lastLine()) continue;
            for (int r = kLowRow; r <= kHighRow; ++r) {
                const ScoreCell& cell = flowCell(idx, p, r);
                // Blank cells are skipped so their rows are not requested for writing; a save
                // scans every row that once was.
                if (!(cell == ScoreCell{})) m.ScoreGrid(col, r, line) = cell;
            }
        }
    }
    for (const Head& h : heads) {
        const int line = h.newSystem * voices + h.part;
        // Heads of trailing systems without notes are not counted in newSystems, so their line can
        // lie past the grid even when all the music fits.
        if (line > m.ScoreGrid.lastLine()) continue;
        for (int r = kLowRow; r <= kHighRow; ++r) {
            const ScoreCell& cell = h.cells[static_cast<size_t>(r - kLowRow)];
            if (!(cell == ScoreCell{})) m.ScoreGrid(m.FirstColumn, r, line) = cell;
        }
    }
    // Cells have moved to other lines and columns, so undo steps recorded before this point no
    // longer match the score.
    ClearUNDO();
    s[S::PasteState] = 0;
    services().DoNothing();
    services().Drawwn(0);
}

}  // namespace lumi
