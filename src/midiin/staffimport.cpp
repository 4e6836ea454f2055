/*
 * Replaces the current score with the contents of a staff-notation text file, rewritten as
 * numbered notation. The whole header is first parsed into a plain struct, so a refused file
 * changes nothing. After that the score is cleared, the header is applied, and the cell records
 * fill a shared staff array. ConvertStaffToJianpu takes its voices and limits from the model and
 * its symbols from that array, so both must be ready before it runs; the relayout to 57 columns
 * comes last. The menu command adds the save question, file dialog and file naming around this.
 */
#include "staffimport.h"

#include <QFileInfo>
#include <cmath>

#include "editing/filecommands.h"
#include "model/inifile.h"
#include "model/keys.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scoretext.h"
#include "model/settings_index.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/prompts.h"

namespace lumi {

namespace {

// A staff file larger than this is not one.
constexpr qint64 kMaxStaffFileBytes = 64 * 1024 * 1024;
// Settings values beyond this are no values a score holds; they would not
// survive the single-precision store whole.
constexpr double kMaxHeaderValue = 1e6;

// Code 20 is not accepted here; the converter tests it separately, because it takes up a note band
// like a note but ends with a fixed Degree.
bool isNote(int code) { return code == -6 || code == -5 || (code >= -3 && code <= -1) || (code >= 1 && code <= 3); }
// These signs stand to the right of their note on the same staff row. The converter's scan passes
// over them and fetches them from the note instead, since only then is the target row known.
bool followsNote(int code) { return code == 7 || code == 33; }
// The counterpart for signs to the left of a note: accidentals and the tie start.
bool precedesNote(int code) { return code == 8 || code == 9 || code == 10 || code == 12 || code == 13 || code == 32; }

// Everything the file says before its cells, read whole before the score is touched.
struct StaffHeader {
    QString version, title, copyright, info, composer, lyricist, header3;
    float voices = 1, headerValue = 0, tempo = 0, octave = 0, beats = 0, unit = 0, lastLine = 0, groupBars = 0;
    struct Part {
        float program = 0, level = 0, accent = 0, wait = 0, drum = 0;
    };
    // Holds voices + 1 entries counted from 0, so 16 voices give 17.
    std::vector<Part> parts;
    std::array<float, 16> pans{};
    std::vector<QString> lineTexts;
};

// LoadStaffFile catches this apart from VbError, which it reports as an incomplete header.
struct BadHeader {
    QString why;
};

// NaN and infinity must go first, because the range tests in readHeader and the rounding in
// whole32 rely on finite values. Up to 1e6 a float still holds every whole number exactly; that
// ends at 2^24 = 16777216.
float headerNumber(ItemReader& r) {
    const double v = r.readNumber();
    if (!std::isfinite(v) || std::fabs(v) > kMaxHeaderValue) throw BadHeader{QStringLiteral("文件頭中的數值超出範圍")};
    return static_cast<float>(v);
}

// Items are consumed strictly in file order, so adding, moving or dropping one read shifts
// everything after it. The model is not touched here, and a throw just abandons the half-filled
// struct.
StaffHeader readHeader(ItemReader& r) {
    StaffHeader h;
    h.version = r.readString();
    if (!h.version.startsWith(QLatin1String("wxp#"))) throw BadHeader{QStringLiteral("不是五線譜文件")};
    h.title = r.readString();
    h.copyright = r.readString();
    h.info = r.readString();
    h.voices = headerNumber(r);
    h.headerValue = headerNumber(r);
    h.tempo = headerNumber(r);
    h.octave = headerNumber(r);
    h.beats = headerNumber(r);
    h.unit = headerNumber(r);
    h.lastLine = headerNumber(r);
    h.composer = r.readString();
    h.lyricist = r.readString();
    h.header3 = r.readString();
    h.groupBars = headerNumber(r);
    // These sixteen items are not used, but they must be consumed so that the part settings start
    // at the right item.
    for (int i = 0; i < 16; ++i) r.next();
    // The counts decide how much follows; they are checked before anything is read by them.
    if (h.voices != std::floor(h.voices) || h.voices < 1 || h.voices > 16)
        throw BadHeader{QStringLiteral("聲部數 %1 不在 1 到 16 之間").arg(static_cast<double>(h.voices))};
    // This is an index, not a count: 0 is valid and means a score of one line.
    if (h.lastLine != std::floor(h.lastLine) || h.lastLine < 0 || h.lastLine > kStaffLastLineMax)
        throw BadHeader{QStringLiteral("行數 %1 超出範圍").arg(static_cast<double>(h.lastLine))};
    // The upper bound is included: 4 voices mean 5 groups of five numbers, 25 in all.
    for (int k = 0; k <= static_cast<int>(h.voices); ++k) {
        StaffHeader::Part p;
        p.program = headerNumber(r);
        p.level = headerNumber(r);
        p.accent = headerNumber(r);
        p.wait = headerNumber(r);
        p.drum = headerNumber(r);
        h.parts.push_back(p);
    }
    for (float& pan : h.pans) pan = headerNumber(r);
    if (h.version == QLatin1String("wxp#2.5"))
        for (int l = 0; l <= static_cast<int>(h.lastLine); ++l) h.lineTexts.push_back(r.readString());
    return h;
}

// Rounds halves away from zero, so 2.5 becomes 3. Values that passed headerNumber fit easily into
// 32 bits.
int32_t whole32(float v) { return static_cast<int32_t>(std::lround(static_cast<double>(v))); }

void applyHeader(const StaffHeader& h) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::FirstVisibleRow] = 0;
    // These three limits describe the temporary wide layout. The converter sizes its grid and
    // finds the key signature by them, so they must be set before it runs.
    m.ColumnLimit = 81;
    m.FirstColumn = 2;
    m.FirstNoteColumn = 9;
    m.WorkTitle = scoreText(h.title);
    m.CopyrightText = scoreText(h.copyright);
    m.AdditionalInfo = scoreText(h.info);
    s[S::VoiceCount] = h.voices;
    s[S::FileHeaderValue] = h.headerValue;
    s[S::Tempo] = h.tempo;
    s[S::OctaveRegister] = h.octave;
    s[S::BeatsPerBar] = h.beats;
    s[S::BeatUnit] = h.unit;
    s[S::LastLine] = h.lastLine;
    m.ComposerText = scoreText(h.composer);
    m.LyricistText = scoreText(h.lyricist);
    m.HeaderText3 = scoreText(h.header3);
    s[S::GroupBarsNotJoined] = h.groupBars;
    services().scrollBarChanged(0, whole32(h.lastLine) + 1);
    for (size_t k = 0; k < h.parts.size(); ++k) {
        const int p = static_cast<int>(k);
        s[S::PartProgram(p)] = h.parts[k].program;
        s[S::PartLevel(p)] = h.parts[k].level;
        s[S::BeatAccent(p)] = h.parts[k].accent;
        s[S::PartWait(p)] = h.parts[k].wait;
        s[S::DrumFlag(p)] = h.parts[k].drum;
    }
    SettingsRecord& r0 = m.SettingsMarkers[0];
    r0.OwnSettings() = 1;
    r0.BeatsPerBar() = whole32(h.beats);
    r0.BeatUnit() = whole32(h.unit);
    r0.Tempo() = whole32(h.tempo);
    r0.OctaveRegister() = whole32(h.octave);
    // Runs after the part loop so that marker 0 receives the new values. The file supplies entries
    // 0 to VoiceCount only; those above, up to 20, copy whatever the settings already hold.
    for (int k = 0; k <= 20; ++k) {
        r0.BeatAccents(k) = whole32(s[S::BeatAccent(k)]);
        r0.PartPrograms(k) = whole32(s[S::PartProgram(k)]);
        r0.DrumFlags(k) = whole32(s[S::DrumFlag(k)]);
        r0.PartWaits(k) = whole32(s[S::PartWait(k)]);
        r0.PartLevels(k) = whole32(s[S::PartLevel(k)]);
    }
    for (int c = 0; c < 16; ++c) s[S::ChannelPan(c)] = h.pans[static_cast<size_t>(c)];
    for (size_t l = 0; l < h.lineTexts.size(); ++l) m.lineText(static_cast<int>(l)) = scoreText(h.lineTexts[l]);
}

}  // namespace

// A lastLine below -16 is raised to -16, which gives no lines at all. The cells are all reset, so
// nothing of an earlier import stays in the shared array.
void StaffArrayT::create(int lastLine) {
    lastLine_ = std::max(kFirstLine - 1, lastLine);
    cells_.assign(static_cast<size_t>(kLastColumn - kFirstColumn + 1) * (kLastRow - kFirstRow + 1) *
                      static_cast<size_t>(lastLine_ - kFirstLine + 1),
                  StaffCell{});
}

// Columns run fastest, then rows, then lines; 82 columns by 42 rows make 3444 cells a line. Cell
// (2, -4, -15) is 0, (2, -3, -15) is 82 and (2, -4, -14) is 3444. Callers check contains first, as
// a smaller value would wrap in the unsigned casts.
size_t StaffArrayT::index(int c, int r, int l) const {
    return (static_cast<size_t>(l - kFirstLine) * (kLastRow - kFirstRow + 1) + static_cast<size_t>(r - kFirstRow)) *
               (kLastColumn - kFirstColumn + 1) +
           static_cast<size_t>(c - kFirstColumn);
}

StaffCell& StaffArrayT::at(int c, int r, int l) {
    if (!contains(c, r, l)) throw VbError(VbErr::Subscript, "staff cell");
    return cells_[index(c, r, l)];
}

// A position outside the array reads as a blank cell instead of throwing, so before the first
// create everything reads as empty.
const StaffCell& StaffArrayT::get(int c, int r, int l) const {
    static const StaffCell empty;
    return contains(c, r, l) ? cells_[index(c, r, l)] : empty;
}

StaffArrayT& StaffArray() {
    static StaffArrayT a;
    return a;
}

StaffImport LoadStaffFile(const QString& path) {
    StaffImport out;
    QByteArray data;
    if (!readRegularFile(path, kMaxStaffFileBytes, &data)) {
        out.message = QStringLiteral("無法讀取「%1」。").arg(path);
        return out;
    }
    ItemReader r(data);
    StaffHeader h;
    try {
        h = readHeader(r);
    } catch (const BadHeader& bad) {
        out.message = QStringLiteral("「%1」無法調入：%2。樂譜沒有改動。").arg(path, bad.why);
        return out;
    } catch (const VbError&) {
        out.message = QStringLiteral("「%1」無法調入：文件頭不完整。樂譜沒有改動。").arg(path);
        return out;
    }

    // Every refusal has returned by now. From here the old score is being replaced, and a bad
    // record can only cut the import short.
    Newclear();
    applyHeader(h);
    const int lastLine = whole32(h.lastLine);
    StaffArrayT& staff = StaffArray();
    staff.create(4 * (lastLine + 1) + 16);
    out.result = StaffImportResult::Imported;
    try {
        while (!r.atEnd()) {
            // Six integers make one record. Each declarator is finished before the next begins, so
            // the reads follow the file's order.
            const int32_t c = r.readInt32(), row = r.readInt32(), pitch = r.readInt32(), value = r.readInt32(),
                          code = r.readInt32(), line = r.readInt32();
            if (!staff.contains(c, row, line) || !staff.contains(c, 36, line))
                throw VbError(VbErr::Subscript, "staff cell");
            StaffCell& cell = staff.at(c, row, line);
            cell.Pitch = toByte(pitch);
            cell.NoteValue = toByte(value);
            cell.Code = toInt16(code);
            StaffCell& counter = staff.at(c, 36, line);
            // A repeated position overwrites its cell but is counted again, which does no harm as
            // the converter only asks whether the count is zero. Stopping at the maximum keeps it
            // from wrapping.
            if (counter.Code < INT16_MAX) ++counter.Code;
        }
    } catch (const VbError&) {
        out.result = StaffImportResult::CutShort;
        out.message = QStringLiteral("「%1」中有損壞的音符記錄，其後的內容沒有調入。").arg(path);
    }
    // Also runs after a cut-short read, so the records stored before the bad one reach the score.
    ConvertStaffToJianpu();
    RelayoutTo57Columns();
    return out;
}

void ConvertStaffToJianpu() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const StaffArrayT& staff = StaffArray();
    const int voices = std::clamp(s.whole(S::VoiceCount), 1, 16);
    const int lastLine = std::clamp(s.whole(S::LastLine), 0, kStaffLastLineMax);
    // With limits 2 and 81 the grid spans columns 0 to 83.
    m.ScoreGrid.create(m.FirstColumn - 2, m.ColumnLimit + 2, -15, std::max(100, lastLine));
    ScoreGridArray& g = m.ScoreGrid;
    auto count = [&](int c, int l) {
        ScoreCell& k = g(c, Row::FillCounter, l);
        if (k.Code < INT16_MAX) ++k.Code;
    };
    int keyLine = -1;
    int key = 0;
    for (int p = 0; p < voices; ++p) {
        const bool drums = s[S::DrumFlag(p)] == 1;
        for (int L = p; L <= lastLine; L += voices) {
            for (int c = m.FirstColumn; c <= m.ColumnLimit; ++c) {
                // The key is worked out before the empty-column test below, so a line with nothing
                // in its first note column still gets its own key.
                if (c == m.FirstNoteColumn && L != keyLine) {
                    int sf = 0;
                    for (int hc = m.FirstColumn; hc <= m.FirstNoteColumn; ++hc)
                        for (int r = 35; r >= -3; --r) {
                            const int code = staff.get(hc, r, L).Code;
                            // The first accidental found decides the direction, and the other kind
                            // is then ignored. Three sharps give 3, two flats give -2.
                            if (code == 8 && sf >= 0) ++sf;
                            if (code == 9 && sf <= 0) --sf;
                        }
                    key = SharpsFlatsToKeyText(sf, L);
                    keyLine = L;
                }
                if (staff.get(c, 36, L).Code == 0) continue;
                // Rows are scanned from the top, so the highest note lands in band 23 and the next
                // ones in 17, 11, 5 and -1.
                int t = 29;
                for (int r = 35; r >= -3; --r) {
                    const StaffCell& cell = staff.get(c, r, L);
                    const int code = cell.Code;
                    if (code == 0 || followsNote(code) || precedesNote(code)) continue;
                    if (!isNote(code) && code != 20) {
                        // Other symbols keep their row, and those left of the first note column
                        // are dropped.
                        if (c >= m.FirstNoteColumn) {
                            ScoreCell& out = g(c, r, L);
                            out.Aux = cell.Pitch;
                            out.Degree = cell.NoteValue;
                            out.Code = static_cast<int16_t>(code);
                            count(c, L);
                        }
                        continue;
                    }
                    t -= 6;
                    // Five note bands a column: a sixth note has nowhere to go.
                    if (t < -1) continue;
                    int k, o, degree;
                    bool sharp = false;
                    if (!drums) {
                        // With key 2 nothing is shifted. Pitch 55 then gives d = -5, k = 115 % 12
                        // + 1 = 8 and degree 4. The floor makes o = -1, where integer division
                        // would give 0 and lose the lower octave.
                        const int d = cell.Pitch - 60 - (key - 2);
                        k = (d + 120) % 12 + 1;
                        o = static_cast<int>(std::floor(d / 12.0));
                        static constexpr int kDegree[13] = {0, 0, 0, 1, 0, 2, 3, 0, 4, 0, 5, 0, 6};
                        degree = kDegree[k];
                    } else {
                        // Drum notes go by staff row, not by pitch. Row 23 gives d = 1 and k = 2,
                        // which is degree 0 with a sharp.
                        const int d = r - 22;
                        k = (d + 120) % 12 + 1;
                        o = static_cast<int>(std::floor(d / 12.0));
                        static constexpr int kDegree[13] = {0, 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
                        static constexpr bool kSharp[13] = {false, false, true, false, true, false, false,
                                                            true,  false, true, false, true,  false};
                        degree = kDegree[k];
                        sharp = kSharp[k];
                    }
                    // The sharp goes one column to the left, and only into a vacant cell, so a
                    // sign already there survives.
                    if (sharp && c - 1 >= g.firstColumn() && g.code(c - 1, t, L) == 0) {
                        g(c - 1, t, L).Code = 8;
                        count(c - 1, L);
                    }
                    static constexpr int kOctaveUp[4] = {0, 60, 59, 58};
                    static constexpr int kOctaveDown[4] = {0, 61, 62, 63};
                    if (o >= 1 && o <= 3) g(c, t - 1, L) = ScoreCell{0, 0, static_cast<int16_t>(kOctaveUp[o])};
                    if (o <= -1 && o >= -3) g(c, t - 1, L) = ScoreCell{0, 0, static_cast<int16_t>(kOctaveDown[-o])};
                    // -1 leaves the cell above the note alone, while a quarter note's 0 actively
                    // blanks it.
                    int mark = -1;
                    switch (cell.NoteValue) {
                    case 8: mark = 64; break;
                    case 16: mark = 65; break;
                    case 32: mark = 66; break;
                    case 2: mark = 67; break;
                    case 1: mark = 69; break;
                    case 4: mark = 0; break;
                    default: break;
                    }
                    if (mark >= 0) g(c, t + 1, L) = ScoreCell{0, 0, static_cast<int16_t>(mark)};
                    ScoreCell& note = g(c, t, L);
                    // Degree is a bit mask: degree 4 is stored as 16. Beamed notes lose their
                    // grouping here, as each one gets the single-note code.
                    note.Degree = static_cast<uint8_t>(1u << degree);
                    note.Code = -1;
                    if (c <= m.ColumnLimit - 2)
                        for (int f : {1, 2})
                            if (followsNote(staff.get(c + f, r, L).Code)) {
                                g(c + f, t, L).Code = staff.get(c + f, r, L).Code;
                                count(c + f, L);
                            }
                    if (c >= m.FirstColumn + 2)
                        for (int f : {1, 2})
                            if (precedesNote(staff.get(c - f, r, L).Code)) {
                                g(c - f, t, L).Code = staff.get(c - f, r, L).Code;
                                count(c - f, L);
                            }
                    // Bit 7 lies above the seven degree bits, and it replaces the degree worked
                    // out from the pitch.
                    if (code == 20) note.Degree = 128;
                    count(c, L);
                }
            }
        }
    }
}

// Answer 2 is cancel and 6 is yes; a save that reports failure also stops the import. Answering no
// goes straight to the file dialog.
void 调五线谱_Click() {
    Model& m = model();
    switch (YesNoCancel()) {
    case 2: return;
    case 6:
        if (!M14_Click()) return;
        break;
    default: break;
    }
    const std::optional<QString> path =
        dialogs().openFile(m.MessageTable[Msg::OpenDialogTitle], QStringLiteral("music Files (*.mus)|*.mus"),
                           QStringLiteral("*.mus"));
    if (!path) return;
    const StaffImport r = LoadStaffFile(*path);
    if (r.result == StaffImportResult::Refused) {
        prompts().ok(r.message, QString(), PromptIcon::Warning);
        return;
    }
    // Named after the staff file; a plain save asks for a score file name first.
    m.ScoreFileName = QFileInfo(*path).absoluteFilePath();
    m.ImportedSourcePath = m.ScoreFileName;
    services().Drawwn(0);
    if (m.RecentScores[1] != m.ScoreFileName) Savefilechange(m.ScoreFileName);
    // Cleared last, after the import and repaint, so the fresh score counts as unmodified.
    m.Settings[S::Modified] = 0;
    if (!r.message.isEmpty()) prompts().ok(r.message, QString(), PromptIcon::Warning);
}

}  // namespace lumi
