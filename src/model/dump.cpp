/*
 * Writes the model returned by model() as labelled lines of text, from the header texts through
 * settings, parts, markers and line records down to the grid cells. Strings pass through quoted,
 * so a line break in the data cannot split an output line, and the pieces are joined by the
 * overloads of Out. Records equal to their default and cells without a code are left out, while
 * those printed carry their index or position, so gaps stay visible. Cells are read through get,
 * which neither allocates rows nor raises the grid's revision.
 */
#include "dump.h"

#include "model.h"
#include "platform/itemlist.h"

namespace lumi {

namespace {

// Text in double quotes with C-style escapes, so line breaks and quotes stay visible.
QByteArray quoted(const QString& s) {
    QByteArray out = "\"";
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == '"') out += "\\\"";
        else if (u == '\\') out += "\\\\";
        else if (u == '\r') out += "\\r";
        else if (u == '\n') out += "\\n";
        else if (u == '\t') out += "\\t";
        else if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF)) out += QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0');
        else out += QString(ch).toUtf8();
    }
    out += "\"";
    return out;
}

QByteArray num(double v) { return formatNumber(v); }
QByteArray num(float v) { return formatSingle(v); }

// Small integer fields such as uint8_t promote to int, so 65 is written as 65 and not as the
// letter A. A double matches neither the int nor the float overload better and does not compile,
// so it must be formatted first.
struct Out {
    QByteArray b;
    Out& operator<<(const char* s) { b += s; return *this; }
    Out& operator<<(const QByteArray& s) { b += s; return *this; }
    Out& operator<<(int v) { b += QByteArray::number(v); return *this; }
    Out& operator<<(float v) { b += formatSingle(v); return *this; }
};

}  // namespace

QByteArray dumpModel() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    Out o;
    o << "WorkTitle " << quoted(m.WorkTitle) << "\n";
    o << "CopyrightText " << quoted(m.CopyrightText) << "\n";
    o << "AdditionalInfo " << quoted(m.AdditionalInfo) << "\n";
    o << "ComposerText " << quoted(m.ComposerText) << "\n";
    o << "LyricistText " << quoted(m.LyricistText) << "\n";
    o << "HeaderText3 " << quoted(m.HeaderText3) << "\n";
    o << "ImportedFromMidi " << m.ImportedFromMidi << "\n";
    o << "FirstRowIndent " << m.FirstRowIndent << "\n";
    // The missing case is written without quotes, so it differs from a picture whose text is empty
    // or reads (none).
    o << "BackgroundPicture " << (m.BackgroundPicture ? quoted(*m.BackgroundPicture) : QByteArray("(none)")) << "\n";
    if (m.ScorePictureRead)
        o << "ScorePicture " << (m.ScorePicture ? quoted(*m.ScorePicture) : QByteArray("(none)")) << "\n";
    o << "PrintAdjust " << m.PrintAdjust[0] << " " << m.PrintAdjust[1] << " " << m.PrintAdjust[2]
      << "\n";
    o << "ColumnLimit " << m.ColumnLimit << " FirstColumn " << m.FirstColumn << " FirstNoteColumn "
      << m.FirstNoteColumn << "\n";
    o << "GridLines " << m.ScoreGrid.firstLine() << ".." << m.ScoreGrid.lastLine() << "\n";

    const struct {
        const char* name;
        int index;
    } named[] = {{"VoiceCount", S::VoiceCount},   {"FileHeaderValue", S::FileHeaderValue},
                 {"Tempo", S::Tempo},             {"OctaveRegister", S::OctaveRegister},
                 {"BeatsPerBar", S::BeatsPerBar}, {"BeatUnit", S::BeatUnit},
                 {"LastLine", S::LastLine},       {"GroupBarsNotJoined", S::GroupBarsNotJoined},
                 {"FirstVisibleRow", S::FirstVisibleRow}};
    for (const auto& n : named) o << "Settings[" << n.index << "] " << n.name << " " << s[n.index] << "\n";
    for (int j = 0; j <= 39; ++j) o << "Settings[" << S::PageSetup(j) << "] PageSetup(" << j << ") " << s[S::PageSetup(j)] << "\n";
    for (int c = 0; c <= 15; ++c) o << "Settings[" << S::ChannelPan(c) << "] ChannelPan(" << c << ") " << s[S::ChannelPan(c)] << "\n";
    for (int j = 0; j <= 39; ++j)
        if (!m.VoiceLabels[j].isEmpty()) o << "VoiceLabel " << j << " " << quoted(m.VoiceLabels[j]) << "\n";
    for (int i = 0; i <= 6; ++i)
        o << "Font " << i << " " << quoted(m.FontTable[i].name) << " " << m.FontTable[i].size << " " << m.FontTable[i].bold << "\n";

    // The clamp bounds the loop whatever count the settings hold. Part 0 is written too, so a
    // count of 4 gives five lines.
    const int voices = std::clamp(s.whole(S::VoiceCount), 1, 16);
    for (int p = 0; p <= voices; ++p)
        o << "Part " << p << " program " << s[S::PartProgram(p)] << " level " << s[S::PartLevel(p)] << " accent "
          << s[S::BeatAccent(p)] << " wait " << s[S::PartWait(p)] << " drum " << s[S::DrumFlag(p)] << " staffgroup "
          << s[S::StaffGroup(p)] << "\n";

    for (int n = 0; n <= kMarkerLast; ++n) {
        SettingsRecord& r = m.SettingsMarkers[n];
        if (r.isZero()) continue;
        o << "Marker " << n << " own " << r.OwnSettings() << " linked " << r.LinkedRecord() << " beats "
          << r.BeatsPerBar() << " unit " << r.BeatUnit() << " tempo " << r.Tempo() << " octave " << r.OctaveRegister()
          << "\n";
        const char* lists[] = {"accents", "programs", "waits", "drums", "levels", "staffgroups"};
        for (int li = 0; li < 6; ++li) {
            o << "  " << lists[li];
            // The six lists lie one after another from f[6] on, 21 entries apiece, in the order of
            // the names above. Entry 3 of waits (li = 2) is f[6 + 42 + 3] = f[51], and the last
            // entry of staffgroups is f[131].
            for (int k = 0; k <= 20; ++k) o << " " << r.f[static_cast<size_t>(6 + li * 21 + k)];
            o << "\n";
        }
    }

    // Limits the line texts alone. The records are walked to the end of their table, since
    // ResetLineHeights can fill some past the last line.
    const int lastLine = std::min(s.whole(S::LastLine), kLineRecordLast);
    for (int l = -1; l <= kLineRecordLast; ++l) {
        const LineRecord& r = m.LineSettings[l];
        if (r == LineRecord{}) continue;
        o << "LineRecord " << l << " hide " << r.HideLine << " extra " << r.ExtraSpacing << " band " << r.BandHeight
          << " rows " << r.SystemRowCount << " index " << r.SystemRowIndex << " end " << r.SystemEndMark
          << " group " << r.LineStaffGroup << " override " << r.GroupOverride << " own " << r.OwnSettings << "\n";
    }
    for (int l = 0; l <= lastLine; ++l)
        if (!m.lineText(l).isEmpty()) o << "LineText " << l << " " << quoted(m.lineText(l)) << "\n";

    const ScoreGridArray& g = m.ScoreGrid;
    for (int l = g.firstLine(); l <= g.lastLine(); ++l) {
        if (!g.lineAllocated(l)) continue;
        for (int c = g.firstColumn(); c <= g.lastColumn(); ++c) {
            for (int r = Row::Lowest; r <= Row::Highest; ++r) {
                const ScoreCell& x = g.get(c, r, l);
                // Code alone decides: a cell holding just a text or playback results, with Code 0,
                // is passed over.
                if (x.Code == 0) continue;
                o << "Cell line " << l << " col " << c << " row " << r << " code " << x.Code << " aux " << x.Aux
                  << " degree " << x.Degree << " acc " << x.Accidental << " dot " << x.Dot << " text " << quoted(x.Text)
                  << " key " << x.Key << " dur " << x.Duration << " len " << x.SoundLength << " vel " << x.Velocity
                  << " extra " << x.Extra << " import " << x.ImportValue << "\n";
            }
        }
    }
    return o.b;
}

}  // namespace lumi
