/*
 * Derives two sets of data from the score: the maps between score lines and display rows, and the
 * running numbers of the settings markers. The line maps are rebuilt on each call, whereas the
 * marker numbers carry a stamp of the inputs they were made from. NumberSettingsMarkersWhenChanged
 * compares that stamp and renumbers only on a difference. The stamp is taken after the numbering's
 * own writes to the grid, since those move the grid revision too.
 */
#include "linemaps.h"

#include "model.h"

#include <algorithm>

namespace lumi {

void BuildLineMaps() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    const int voices = s.wholeIn(S::VoiceCount, 1, 16);
    const bool consecutive = s[S::ConsecutiveLines] != 0;
    m.DisplayLineMap[-1] = -1;
    m.DisplayLineMap[0] = 0;
    // d is the last display row filled, -1 before the first; n counts the shown rows gathered for
    // the current system, including the one about to be placed.
    int d = -1;
    int n = 1;
    // The maps end at 1999; a longer score is cut off here rather than overrunning them.
    const int last = std::min(s.wholeIn(S::LastLine, 0, kLastLineMax) + 8, 1999);
    for (int i = 0; i <= last; ++i) {
        if (consecutive || m.LineSettings[i].HideLine == 0) {
            ++d;
            m.DisplayLineMap[d] = i;
            if (i / voices != (i + 1) / voices) {
                int p = 0;
                for (int k = d - n + 1; k <= d; ++k, ++p) {
                    LineRecord& rec = m.LineSettings[m.DisplayLineMap[k]];
                    rec.SystemRowCount = n;
                    rec.SystemRowIndex = p;
                    if (p == 1) m.LineSettings[m.DisplayLineMap[d]].SystemEndMark = 0;
                }
                n = 1;
            } else {
                ++n;
            }
        }
        // A hidden line points at the last shown row above it, or at row 0 when there is none yet.
        m.LineDisplayMap[i] = d < 0 ? 0 : d;
    }
    // Rows past the last one shown keep no stale lines of an earlier score.
    for (int k = std::max(d + 1, 1); k <= 1999; ++k) m.DisplayLineMap[k] = 0;
}

namespace {

int numberedLastLine(const Model& m) { return m.Settings.wholeIn(S::LastLine, 0, kLastLineMax); }

int numberedRecords(const Model& m) { return std::min(m.Settings.wholeIn(S::MarkerCount, 0, INT32_MAX), kMarkerLast); }

bool numbersCurrent(Model& m) {
    const MarkerNumberingStamp& st = m.MarkerNumbering;
    if (!st.valid || st.gridRevision != m.ScoreGrid.revision()) return false;
    const SettingsArray& s = m.Settings;
    if (st.voices != s.wholeIn(S::VoiceCount, 1, 16) || st.lastLine != numberedLastLine(m) ||
        st.firstColumn != m.FirstColumn || st.columnLimit != m.ColumnLimit || st.markerCount != s[S::MarkerCount])
        return false;
    if (static_cast<int>(st.records.size()) != numberedRecords(m)) return false;
    for (size_t k = 0; k < st.records.size(); ++k) {
        // Entry k stands for record k + 1, as marker numbers start at 1. These fields lie outside
        // the grid, so its revision alone would not show a change in them.
        SettingsRecord& rec = m.SettingsMarkers[static_cast<int>(k) + 1];
        if (st.records[k] != std::pair(rec.OwnSettings(), rec.LinkedRecord())) return false;
    }
    return true;
}

void stampNumbering(Model& m) {
    MarkerNumberingStamp& st = m.MarkerNumbering;
    const SettingsArray& s = m.Settings;
    st.valid = true;
    st.gridRevision = m.ScoreGrid.revision();
    st.voices = s.wholeIn(S::VoiceCount, 1, 16);
    st.lastLine = numberedLastLine(m);
    st.firstColumn = m.FirstColumn;
    st.columnLimit = m.ColumnLimit;
    st.markerCount = s[S::MarkerCount];
    st.records.resize(static_cast<size_t>(numberedRecords(m)));
    for (size_t k = 0; k < st.records.size(); ++k) {
        SettingsRecord& rec = m.SettingsMarkers[static_cast<int>(k) + 1];
        st.records[k] = {rec.OwnSettings(), rec.LinkedRecord()};
    }
}

}  // namespace

void NumberSettingsMarkersWhenChanged() {
    Model& m = model();
    if (numbersCurrent(m)) return;
    // Starting from zero gives the first marker number 1 and lets NumberSettingsMarkers stamp its
    // result as valid.
    m.Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
}

void KeepMarkerNumbersAcrossWrites(unsigned long long before) {
    MarkerNumberingStamp& st = model().MarkerNumbering;
    // A stamp already out of date at `before` stays so; moving it forward would hide the earlier
    // change.
    if (st.valid && st.gridRevision == before) st.gridRevision = model().ScoreGrid.revision();
}

void NumberSettingsMarkers() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ScoreGridArray& g = m.ScoreGrid;
    ++m.MarkerNumbering.numberings;
    // Numbers that continue an earlier count are not the score's own: the next
    // repaint makes them afresh.
    const bool fromZero = s[S::MarkerCount] == 0;
    const int voices = s.wholeIn(S::VoiceCount, 1, 16);
    ScoreCell& start = g(m.FirstColumn, Row::BarRow, 0);
    // Tested before the code is overwritten, so the column's fill counter grows only when the cell
    // was empty.
    if (start.Code == 0) g(m.FirstColumn, Row::FillCounter, 0).Code += 1;
    start.Code = CellCode::ScoreStartMarker;
    start.Duration = 0;

    int last = 0;
    const int lastLine = std::min(s.wholeIn(S::LastLine, 0, kLastLineMax), g.lastLine());
    for (int j = 0; j <= lastLine; ++j) {
        if (j % voices != voices - 1) continue;
        if (!g.lineAllocated(j)) continue;
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
            if (g.code(c, Row::FillCounter, j) == 0 || !isMarkerCode(g.code(c, Row::BarRow, j))) continue;
            s[S::MarkerCount] += 1;
            const int count = s.wholeIn(S::MarkerCount, 0, INT32_MAX);
            for (int i = j; i >= j - voices + 1 && i >= g.firstLine(); --i) {
                g(c, Row::BarRow, i).Duration = static_cast<float>(count);
            }
            // Markers past the last settings record still get their number, but no record.
            if (count > kMarkerLast) continue;
            SettingsRecord& rec = m.SettingsMarkers[count];
            // A record without its own settings links to the nearest earlier one that has them, or
            // to record 0. With the flags 0, 1, 0, 0 record 1 links to 0, and records 3 and 4 link
            // to 2.
            if (rec.OwnSettings() == 1)
                last = count;
            else
                rec.LinkedRecord() = last;
        }
    }
    if (fromZero)
        stampNumbering(m);
    else
        m.MarkerNumbering.valid = false;
}

}  // namespace lumi
