#include "scorefile.h"

#include <optional>

#include "geometry.h"
#include "linemaps.h"
#include "messages.h"
#include "notices.h"
#include "model.h"
#include "newscore.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/prompts.h"

#include <QFile>
#include <QFileInfo>

#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>

namespace lumi {

const char* const kScoreVersion = "jianpu#4.0";

namespace {

// The rows a score file holds, FirstStored..BarRow, as bits of rowsWritten.
constexpr uint64_t kStoredRows = ((uint64_t{1} << (Row::BarRow - Row::FirstStored + 1)) - 1)
                                 << (Row::FirstStored - Row::Lowest);
// A cell record without its text: nine numbers, the quotes, commas and line end.
constexpr qsizetype kCellRecordBytes = 40;
// The most a cell line without a text can take: eight whole numbers and their commas, the quotes, the line end.
constexpr qsizetype kCellLineRoom = 8 * 21 + 3 + 2;

enum class Version { V20, V30, V31, V40 };

// The version a score file's first item names; nothing for any other text.
std::optional<Version> versionNamed(const QString& first) {
    if (first == QLatin1String("jianpu#4.0")) return Version::V40;
    if (first == QLatin1String("jianpu#3.1")) return Version::V31;
    if (first == QLatin1String("jianpu#3.0")) return Version::V30;
    if (first == QLatin1String("jianpu#2.0")) return Version::V20;
    return std::nullopt;
}

// The tail of an old text cell gains the bold and italic words of the current form.
const QString kOldTextTail = QStringLiteral("~false~false~");

void fail(const char* what) { throw VbError(VbErr::TypeMismatch, what); }

// Whole numbers a single-precision setting holds exactly: a value within this
// bound comes back unchanged from Settings, through a save, into a record.
constexpr double kSane = 16777216.0;

// One reading of a score: the items in order, each checked against the range
// its target can hold before it is stored.  A value beyond its range is
// clamped (a setting) or its cell is skipped, and counted so the user is told
// once; a value that names no place in the structures ends the reading.
class ScoreReader {
public:
    explicit ScoreReader(ItemReader& r) : r_(r) {}
    int adjusted = 0;
    ItemReader& items() { return r_; }

    double number() {
        const double v = r_.readNumber();
        if (std::isnan(v)) fail("not a number");
        return v;
    }
    double clamped(double v, double lo, double hi) {
        if (v < lo) {
            ++adjusted;
            return lo;
        }
        if (v > hi) {
            ++adjusted;
            return hi;
        }
        return v;
    }
    float single(double lo = -kSane, double hi = kSane) { return static_cast<float>(clamped(number(), lo, hi)); }
    int32_t whole(double lo = -kSane, double hi = kSane) {
        return static_cast<int32_t>(roundHalfEven(clamped(number(), lo, hi)));
    }
    // A count, number or coordinate: outside [lo, hi] the file names a place
    // the structures do not have, and the reading ends.
    int32_t index(int lo, int hi, const char* what) {
        const double v = number();
        if (v != std::floor(v) || v < lo || v > hi) fail(what);
        return static_cast<int32_t>(v);
    }
    QString str() {
        const ItemReader::Raw raw = r_.next();
        if (raw.size > kMaxScoreStringBytes) fail("text too long");
        return CodePage::standard().decode(raw.data, raw.size);
    }

private:
    ItemReader& r_;
};

// Ranges of the values whose arithmetic reaches the drawing and the compilers.
constexpr double kRegisterLimit = 10;        // octaves either way
constexpr double kIndentLimit = 10000;       // twips
constexpr double kSpacingLimit = 100000;     // twips of a line's extra spacing
constexpr double kBandLimit = 200000;        // twips of a line's band height
constexpr double kFontSizeLimit = 400;       // points

// roundHalfEven, without its library call for the whole numbers nearly every
// field of a cell record is.
inline double nearestWhole(double v) {
    if (v >= -kSane && v <= kSane && static_cast<double>(static_cast<int32_t>(v)) == v) return v;
    return roundHalfEven(v);
}

// The highest line a cell or line record read so far uses.
struct Extent {
    int lastUsed = -1;
};

void readCells(ScoreReader& sr, Version ver, Extent& extent) {
    Model& m = model();
    ItemReader& r = sr.items();
    ScoreGridArray& g = m.ScoreGrid;
    auto fieldsFit = [](auto aux, auto degree, auto code, auto accidental, auto dot) {
        auto fits = [](auto v, auto lo, auto hi) { return v >= lo && v <= hi; };
        return fits(aux, 0, 255) && fits(degree, 0, 255) && fits(code, -32768, 32767) && fits(accidental, 0, 255) &&
               fits(dot, 0, 255);
    };
    QByteArray lastRaw;
    QString lastText;
    while (!r.atEnd()) {
        int c, rw, l, aux, degree, code, accidental = 0, dot = 0;
        bool fit;
        QString text;
        // Nearly every record is small whole numbers around an empty text: those
        // are taken in one pass; any other goes back and takes the general way.
        const qsizetype start = r.position();
        int32_t f[8];
        if ((ver == Version::V40 || ver == Version::V31) && r.readWholes(f, 6) && r.skipEmptyText() &&
            r.readWholes(f + 6, 2)) {
            if (f[0] < g.firstColumn() || f[0] > g.lastColumn() || f[1] < Row::Lowest || f[1] > Row::Highest ||
                f[5] < g.firstLine() || f[5] > g.lastLine())
                throw VbError(VbErr::Subscript, "cell outside the score");
            c = f[0], rw = f[1], aux = f[2], degree = f[3], code = f[4], l = f[5], accidental = f[6], dot = f[7];
            fit = fieldsFit(aux, degree, code, accidental, dot);
        } else {
            r.rewind(start);
            double dc, drow, dl, daux, ddeg, dcode, dacc = 0, ddot = 0;
            dc = sr.number();
            drow = sr.number();
            daux = sr.number();
            ddeg = sr.number();
            dcode = sr.number();
            dl = sr.number();
            if (ver != Version::V20) {
                // Nearly every cell's text is empty: no decoding for those.
                if (const ItemReader::Raw raw = r.next(); raw.size > 0) {
                    if (raw.size > kMaxScoreStringBytes) fail("text too long");
                    // A score repeats its texts (the same marking with the same
                    // font): a text equal to the last one shares its decoding.
                    if (raw.size != lastRaw.size() || std::memcmp(raw.data, lastRaw.constData(), raw.size) != 0) {
                        lastRaw = QByteArray(raw.data, raw.size);
                        lastText = CodePage::standard().decode(raw.data, raw.size);
                    }
                    text = lastText;
                }
            }
            if (ver == Version::V40 || ver == Version::V31) {
                dacc = sr.number();
                ddot = sr.number();
            }
            // A place outside the grid is a damaged file, and the reading stops there.
            // The bounds are compared first, so that the conversion to int is defined.
            auto place = [](double v, int lo, int hi) {
                return v >= lo && v <= hi && static_cast<double>(static_cast<int>(v)) == v;
            };
            if (!place(dc, g.firstColumn(), g.lastColumn()) || !place(drow, Row::Lowest, Row::Highest) ||
                !place(dl, g.firstLine(), g.lastLine()))
                throw VbError(VbErr::Subscript, "cell outside the score");
            c = static_cast<int>(dc), rw = static_cast<int>(drow), l = static_cast<int>(dl);
            daux = nearestWhole(daux);
            ddeg = nearestWhole(ddeg);
            dcode = nearestWhole(dcode);
            dacc = nearestWhole(dacc);
            ddot = nearestWhole(ddot);
            fit = fieldsFit(daux, ddeg, dcode, dacc, ddot);
            if (fit) {
                aux = static_cast<int>(daux), degree = static_cast<int>(ddeg), code = static_cast<int>(dcode);
                accidental = static_cast<int>(dacc), dot = static_cast<int>(ddot);
            }
        }
        // Rows the file never holds (the fill counters, the selection marks, the
        // row above the top band) and fields beyond their width: the cell is skipped.
        if (rw < Row::FirstStored || rw > Row::BarRow || !fit) {
            ++sr.adjusted;
            continue;
        }
        int16_t cd = static_cast<int16_t>(code);
        if (ver == Version::V31 && cd >= 151 && cd <= 171) cd = static_cast<int16_t>(cd + 150);
        if (ver == Version::V30 && cd >= 151 && cd <= 171) cd = static_cast<int16_t>(cd + 850);
        if (ver == Version::V20) {
            if (cd == CellCode::OctaveUp3)
                cd = CellCode::OctaveUp1;
            else if (cd == CellCode::OctaveUp1)
                cd = CellCode::OctaveUp3;
        }
        // An empty code is an empty cell whatever else the record says.
        if (cd == 0) continue;

        ScoreCell& cell = g(c, rw, l);
        cell.Aux = static_cast<uint8_t>(aux);
        cell.Degree = static_cast<uint8_t>(degree);
        cell.Text = text;
        if (ver == Version::V40 || ver == Version::V31) {
            cell.Accidental = static_cast<uint8_t>(accidental);
            cell.Dot = static_cast<uint8_t>(dot);
        }
        int targetRow = rw;
        if (rw == Row::BarRow && !IsSpecialCode(cd)) targetRow = Row::MovedFromBarRow;
        ScoreCell& target = g(c, targetRow, l);
        const bool wasEmpty = target.Code == 0;
        if (targetRow != rw) cell.Code = 0;
        target.Code = cd;
        if (ver != Version::V40 && cd == CellCode::TextCell) target.Text += kOldTextTail;
        // The fill counter counts filled cells: a record repeating a cell adds nothing.
        if (wasEmpty) g(c, Row::FillCounter, l).Code += 1;
        extent.lastUsed = std::max(extent.lastUsed, l);
        // Kept, but on a line no score reaches: a save cannot write it back.
        if (l < 0 || l > kLastLineMax) ++sr.adjusted;
    }
}

void readBody(ScoreReader& sr, Version ver, Extent& extent) {
    Model& m = model();
    SettingsArray& s = m.Settings;

    m.WorkTitle = sr.str();
    m.CopyrightText = sr.str();
    m.AdditionalInfo = sr.str();

    // Counts and bounds are checked before they are stored: a score of more
    // than 16 parts or beyond the last line the display maps hold is refused.
    s[S::VoiceCount] = static_cast<float>(sr.index(1, 16, "part count"));
    s[S::FileHeaderValue] = sr.single();
    s[S::Tempo] = sr.single();
    s[S::OctaveRegister] = sr.single(-kRegisterLimit, kRegisterLimit);
    s[S::BeatsPerBar] = sr.single();
    s[S::BeatUnit] = sr.single();
    s[S::LastLine] = static_cast<float>(sr.index(0, kLastLineMax, "last line"));
    m.ComposerText = sr.str();
    m.LyricistText = sr.str();
    m.HeaderText3 = sr.str();
    s[S::GroupBarsNotJoined] = sr.single();
    for (int i = 0; i < 15; ++i) sr.number();
    m.ImportedFromMidi = sr.whole();

    const int voices = s.whole(S::VoiceCount);
    const int lastLine = s.whole(S::LastLine);

    if (ver == Version::V40) {
        for (int j = 0; j <= 39; ++j) {
            const float v = sr.single();
            m.PageSetupMirror[j] = v;
            s[S::PageSetup(j)] = v;
            m.VoiceLabels[j] = sr.str();
        }
        services().pageSetupTakeOver();
        m.FirstRowIndent = sr.whole(-kIndentLimit, kIndentLimit);
        const ItemReader::Raw pic = sr.items().next();
        if (pic.size > kMaxScoreStringBytes) fail("text too long");
        m.ScorePictureRead = true;
        if (pic.quoted || pic.size > 0)
            m.ScorePicture = CodePage::standard().decode(pic.data, pic.size);
        else
            m.ScorePicture.reset();
        for (int i = 0; i <= 6; ++i) {
            FontSpec f;
            f.name = sr.str();
            f.size = sr.whole(0, kFontSizeLimit);
            f.bold = sr.whole();
            m.FontTable[i] = f;
        }
        services().CheckScoreFonts();
        services().BuildGlyphAtlas();
    }

    m.ScrollBarValue = 0;
    m.ScrollBarMax = lastLine + 1;
    services().scrollBarChanged(0, lastLine + 1);
    ensureGridLines(4 * (lastLine + 1) + 16);

    for (int p = 0; p <= voices; ++p) {
        s[S::PartProgram(p)] = sr.single();
        s[S::PartLevel(p)] = sr.single();
        s[S::BeatAccent(p)] = sr.single();
        s[S::PartWait(p)] = sr.single();
        s[S::DrumFlag(p)] = sr.single();
        if (ver != Version::V20) {
            s[S::StaffGroup(p)] = static_cast<float>(sr.whole());
            m.SettingsMarkers[0].StaffGroups(p) = s.whole(S::StaffGroup(p));
        }
    }

    if (ver != Version::V20) {
        const int count = sr.index(0, kMarkerLast + 1, "marker count");
        for (int i = 0; i < count; ++i) {
            const int n = sr.index(0, kMarkerLast, "marker number");
            SettingsRecord& rec = m.SettingsMarkers[n];
            rec.OwnSettings() = sr.whole();
            rec.BeatsPerBar() = sr.whole();
            rec.BeatUnit() = sr.whole();
            rec.Tempo() = sr.whole();
            rec.OctaveRegister() = sr.whole(-kRegisterLimit, kRegisterLimit);
            for (int k = 0; k <= 20; ++k) {
                rec.BeatAccents(k) = sr.whole();
                rec.PartPrograms(k) = sr.whole();
                rec.PartWaits(k) = sr.whole();
                rec.DrumFlags(k) = sr.whole();
                rec.PartLevels(k) = sr.whole();
                if (ver == Version::V40) rec.StaffGroups(k) = sr.whole();
            }
        }
    }

    if (ver == Version::V40) {
        const int count = sr.index(0, kLineRecordLast + 2, "line record count");
        for (int i = 0; i < count; ++i) {
            // Any line the records have is taken, even one past LastLine.
            const int l = sr.index(-1, kLineRecordLast, "line number");
            LineRecord& rec = m.LineSettings[l];
            rec.OwnSettings = 1;
            rec.SystemRowCount = sr.whole();
            rec.SystemRowIndex = sr.whole();
            rec.LineStaffGroup = sr.whole();
            rec.GroupOverride = sr.whole();
            rec.BandHeight = sr.whole(-kBandLimit, kBandLimit);
            rec.SystemEndMark = sr.whole();
            rec.ExtraSpacing = sr.whole(-kSpacingLimit, kSpacingLimit);
            rec.HideLine = sr.whole();
            extent.lastUsed = std::max(extent.lastUsed, l);
            if (l < 0 || l > kLastLineMax) ++sr.adjusted;
        }
    }

    if (ver == Version::V20) {
        fillSettingsRecord0FromSettings(false);
    }

    for (int c = 0; c <= 15; ++c) s[S::ChannelPan(c)] = sr.single();
    for (int l = 0; l <= lastLine; ++l) m.lineText(l) = sr.str();

    readCells(sr, ver, extent);
}

// LastLine grows, as the score grows when it needs a further line, until it
// covers every line the file filled: a save then writes them all back.
void coverUsedLines(const Extent& extent) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    int last = s.whole(S::LastLine);
    const int want = std::min(extent.lastUsed, kLastLineMax);
    if (want <= last) return;
    while (last < want) last = std::min(last + 16, kLastLineMax);
    s[S::LastLine] = static_cast<float>(last);
    ensureGridLines(last + 16);
}

}  // namespace

LoadResult loadScoreBytes(const QByteArray& bytes) {
    Model& m = model();
    m.Settings[S::FirstVisibleRow] = 0;
    ItemReader r(bytes);
    Version ver;
    try {
        const std::optional<Version> named = versionNamed(r.readString());
        if (!named) return LoadResult::UnknownVersion;
        ver = *named;
    } catch (const VbError&) {
        return LoadResult::Failed;
    }

    if (ver == Version::V20) {
        m.ColumnLimit = 77;
        m.ScoreGrid.create(m.FirstColumn - 2, 79, -15, 160);
    }
    LoadResult result = LoadResult::Loaded;
    ScoreReader sr(r);
    Extent extent;
    try {
        readBody(sr, ver, extent);
    } catch (const VbError&) {
        result = LoadResult::Partial;
    }
    coverUsedLines(extent);
    // However the reading ended, the grid must cover the lines the score claims.
    ensureGridLines(m.Settings.whole(S::LastLine) + 16);

    if (ver == Version::V20) RelayoutTo57Columns();
    // The re-layout changes the score's length; the scroll bar reaches its last line.
    const int lastLine = m.Settings.whole(S::LastLine);
    m.ScrollBarValue = 0;
    m.ScrollBarMax = lastLine + 1;
    services().scrollBarChanged(0, lastLine + 1);
    services().XXSZ_Click();
    // The maps follow the score just read (its parts, its hidden lines), so the
    // line heights and the system rows of every line come from this score
    // whichever version it was read from.  The records the file held keep
    // every field as the file gave it.
    std::vector<std::pair<int, LineRecord>> stored;
    for (int l = -1; l <= kLineRecordLast; ++l)
        if (m.LineSettings[l].OwnSettings == 1) stored.emplace_back(l, m.LineSettings[l]);
    BuildLineMaps();
    for (const auto& [l, rec] : stored) m.LineSettings[l] = rec;
    ResetLineHeights();
    必须初始化();
    if (m.ScorePicture && isPictureFile(fromWindowsPath(*m.ScorePicture)))
        services().loadBackgroundPicture(fromWindowsPath(*m.ScorePicture));
    if (sr.adjusted > 0)
        prompts().ask(valuesAdjustedMessage(sr.adjusted), QString(), PromptButtons::Ok, PromptIcon::Warning);
    return result;
}

LoadResult LoadMus(const QString& path) {
    QByteArray bytes;
    // Only a regular file of a sane size is read: a device, a pipe or a folder
    // could block the editor or fill its memory.
    if (!readRegularFile(path, kMaxScoreFileBytes, &bytes)) {
        model().Settings[S::FirstVisibleRow] = 0;
        services().XXSZ_Click();
        ResetLineHeights();
        必须初始化();
        return LoadResult::Failed;
    }
    return loadScoreBytes(bytes);
}

LoadResult probeScoreFile(const QString& path) {
    QByteArray bytes;
    if (!readRegularFile(path, kMaxScoreFileBytes, &bytes)) return LoadResult::Failed;
    try {
        ItemReader r(bytes);
        return versionNamed(r.readString()) ? LoadResult::Loaded : LoadResult::UnknownVersion;
    } catch (const VbError&) {
        return LoadResult::Failed;
    }
}

QByteArray scoreFileBytes(int* lost) {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    const int voices = std::clamp(s.whole(S::VoiceCount), 1, 16);
    const int lastLine = std::clamp(s.whole(S::LastLine), 0, std::min(kLastLineMax, m.ScoreGrid.lastLine()));
    ItemWriter w;
    w.str(QString::fromLatin1(kScoreVersion)).endLine();
    w.str(m.WorkTitle).str(m.CopyrightText).str(m.AdditionalInfo).endLine();

    w.single(s[S::VoiceCount]).single(s[S::FileHeaderValue]).single(s[S::Tempo]).single(s[S::OctaveRegister]);
    w.single(s[S::BeatsPerBar]).single(s[S::BeatUnit]).single(s[S::LastLine]);
    w.str(m.ComposerText).str(m.LyricistText).str(m.HeaderText3);
    w.single(s[S::GroupBarsNotJoined]);
    for (int i = 0; i < 15; ++i) w.integer(0);
    w.integer(m.ImportedFromMidi).endLine();

    for (int j = 0; j <= 39; ++j) {
        w.single(s[S::PageSetup(j)]).endLine();
        w.str(m.VoiceLabels[j]).endLine();
    }
    w.integer(m.FirstRowIndent).endLine();
    // A score read from a file keeps its own picture; a new one takes the window's.
    if (const auto& pic = m.ScorePictureRead ? m.ScorePicture : m.BackgroundPicture)
        w.str(*pic).endLine();
    else
        w.empty().endLine();
    for (int i = 0; i <= 6; ++i) {
        w.str(m.FontTable[i].name).endLine();
        w.integer(m.FontTable[i].size).endLine();
        w.integer(m.FontTable[i].bold).endLine();
    }

    for (int p = 0; p <= voices; ++p) {
        w.single(s[S::PartProgram(p)]).endLine();
        w.single(s[S::PartLevel(p)]).endLine();
        w.single(s[S::BeatAccent(p)]).endLine();
        w.single(s[S::PartWait(p)]).endLine();
        w.single(s[S::DrumFlag(p)]).endLine();
        w.single(s[S::StaffGroup(p)]).endLine();
    }

    int markers = 0;
    for (int n = 0; n <= kMarkerLast; ++n) markers += m.SettingsMarkers[n].OwnSettings() == 1;
    w.integer(markers).endLine();
    for (int n = 0; n <= kMarkerLast; ++n) {
        SettingsRecord& rec = m.SettingsMarkers[n];
        if (rec.OwnSettings() != 1) continue;
        w.integer(n).endLine();
        w.integer(rec.OwnSettings()).integer(rec.BeatsPerBar()).integer(rec.BeatUnit()).integer(rec.Tempo());
        w.integer(rec.OctaveRegister()).endLine();
        for (int k = 0; k <= 20; ++k) {
            w.integer(rec.BeatAccents(k)).endLine();
            w.integer(rec.PartPrograms(k)).endLine();
            w.integer(rec.PartWaits(k)).endLine();
            w.integer(rec.DrumFlags(k)).endLine();
            w.integer(rec.PartLevels(k)).endLine();
            w.integer(rec.StaffGroups(k)).endLine();
        }
    }

    int lines = 0;
    for (int l = 0; l <= lastLine; ++l) lines += m.LineSettings[l].OwnSettings == 1;
    w.integer(lines).endLine();
    for (int l = 0; l <= lastLine; ++l) {
        const LineRecord& rec = m.LineSettings[l];
        if (rec.OwnSettings != 1) continue;
        w.integer(l).endLine();
        for (int32_t v : {rec.SystemRowCount, rec.SystemRowIndex, rec.LineStaffGroup, rec.GroupOverride,
                          rec.BandHeight, rec.SystemEndMark, rec.ExtraSpacing, rec.HideLine})
            w.integer(v).endLine();
    }

    for (int c = 0; c <= 15; ++c) w.single(s[S::ChannelPan(c)]).endLine();
    for (int l = 0; l <= lastLine; ++l) w.str(m.lineText(l)).endLine();

    const ScoreGridArray& g = m.ScoreGrid;
    // The cell records take most of the file: room for them at once, so that
    // a long score's bytes are not copied over and over as the buffer grows.
    qsizetype cellRows = 0;
    for (int l = 0; l <= lastLine; ++l) {
        if (!g.lineAllocated(l)) continue;
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) cellRows += std::popcount(g.rowsWritten(c, l) & kStoredRows);
    }
    w.reserve(cellRows * kCellRecordBytes);
    for (int l = 0; l <= lastLine; ++l) {
        if (!g.lineAllocated(l)) continue;
        const ScoreCell* const* const lineRows = g.lineRows(l);
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
            // Only a row once handed out writable can hold a code: the others
            // of the column are not read.
            for (uint64_t rows = g.rowsWritten(c, l) & kStoredRows; rows != 0; rows &= rows - 1) {
                const int r = std::countr_zero(rows) + Row::Lowest;
                const ScoreCell& cell = lineRows[r - Row::Lowest][c - g.firstColumn()];
                if (cell.Code == 0) continue;
                if (!cell.Text.isEmpty()) {
                    w.integer(c).integer(r).integer(cell.Aux).integer(cell.Degree).integer(cell.Code).integer(l);
                    w.str(cell.Text).integer(cell.Accidental).integer(cell.Dot).endLine();
                    continue;
                }
                // Nearly every cell has no text: its line is written in one go,
                // byte for byte as the items above would write it.
                char* p = w.lineRoom(kCellLineRoom);
                const auto item = [&p](int64_t v) {
                    p = ItemWriter::putWhole(p, v);
                    *p++ = ',';
                };
                item(c);
                item(r);
                item(cell.Aux);
                item(cell.Degree);
                item(cell.Code);
                item(l);
                *p++ = '"';
                *p++ = '"';
                *p++ = ',';
                item(cell.Accidental);
                p = ItemWriter::putWhole(p, cell.Dot);
                *p++ = '\r';
                *p++ = '\n';
                w.lineDone(p);
            }
        }
    }
    if (lost) *lost = w.lostCharacters();
    return w.bytes();
}

QString diskFullMessage() {
    return QStringLiteral("保存文件失敗,磁碟已滿 (") + QLatin1String(kDiskFullError) +
           QStringLiteral(")。請騰出磁碟空間後再保存，樂譜仍在編輯器中。");
}

namespace {
// 0 when the current user may do `mode` (W_OK, X_OK) on path, else the errno.
int accessError(const QString& path, int mode) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}
}  // namespace

QString saveProblemMessage(const QString& path, const QString& error) {
    // The read-only advice of the message table fits a read-only file only;
    // for any other cause it would send the user the wrong way.
    const QString keptNote = QStringLiteral("樂譜仍在編輯器中，名稱沒有改變。");
    if (error == QLatin1String(kDiskFullError)) return diskFullMessage();
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (target.exists() && !target.isFile())
        return QStringLiteral("保存文件失敗,這個名稱不是一個普通文件（是文件夾或設備）：") + path +
               QLatin1Char('\n') + QStringLiteral("請換一個文件名再保存。") + keptNote;
    if (!folderInfo.isDir())
        return QStringLiteral("保存文件失敗,文件夾不存在：") + folder + QLatin1Char('\n') +
               QStringLiteral("請選擇一個已有的文件夾再保存。") + keptNote;
    if (target.exists()) {
        const int e = accessError(path, W_OK);
        if (e == EROFS)
            return QStringLiteral("保存文件失敗,文件所在的磁碟是唯讀的：") + folder + QLatin1Char('\n') +
                   QStringLiteral("請保存到別的磁碟上。") + keptNote;
        if (e != 0) return model().MessageTable[Msg::SaveFailed];
    }
    if (const int e = accessError(folder, W_OK | X_OK); e != 0)
        return (e == EROFS ? QStringLiteral("保存文件失敗,文件夾所在的磁碟是唯讀的：")
                           : QStringLiteral("保存文件失敗,沒有在此文件夾中寫入文件的權限：")) +
               folder + QLatin1Char('\n') + QStringLiteral("請保存到別的文件夾中。") + keptNote;
    return QStringLiteral("保存文件失敗：") + path + QStringLiteral(" (") + error + QStringLiteral(")。") +
           keptNote;
}

bool SaveMus(const QString& path, QString* why) {
    int lost = 0;
    const QByteArray bytes = scoreFileBytes(&lost);
    QString error;
    if (!writeFileAtomic(path, bytes, &error)) {
        if (why) *why = error;
        prompts().ask(saveProblemMessage(path, error), QString(), PromptButtons::Ok);
        return false;
    }
    if (lost > 0) prompts().ask(charactersLostMessage(lost), QString(), PromptButtons::Ok, PromptIcon::Warning);
    return true;
}

}  // namespace lumi
