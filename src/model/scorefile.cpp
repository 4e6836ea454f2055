#include "scorefile.h"

#include "geometry.h"
#include "linemaps.h"
#include "messages.h"
#include "notices.h"
#include "model.h"
#include "newscore.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/prompts.h"

namespace lumi {

const char* const kScoreVersion = "jianpu#4.0";

namespace {

enum class Version { V20, V30, V31, V40 };

// The tail of an old text cell gains the bold and italic words of the current form.
const QString kOldTextTail = QStringLiteral("~false~false~");

void fail(const char* what) { throw VbError(VbErr::TypeMismatch, what); }

int32_t readWholeIn(ItemReader& r, int lo, int hi, const char* what) {
    const double v = r.readNumber();
    if (v != std::floor(v) || v < lo || v > hi) fail(what);
    return static_cast<int32_t>(v);
}

void readCells(ItemReader& r, Version ver) {
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    const int lastLine = m.Settings.whole(S::LastLine);
    while (!r.atEnd()) {
        int32_t column, row, line;
        uint8_t aux, degree, accidental = 0, dot = 0;
        int16_t code;
        QString text;
        if (ver == Version::V40 || ver == Version::V31) {
            column = r.readInt32();
            row = toInt32(r.readNumber());
            aux = r.readByte();
            degree = r.readByte();
            code = r.readInt16();
            line = r.readInt32();
            text = r.readString();
            accidental = r.readByte();
            dot = r.readByte();
        } else {
            column = r.readInt32();
            row = r.readInt32();
            aux = toByte(r.readInt32());
            degree = toByte(r.readInt32());
            code = toInt16(r.readInt32());
            line = r.readInt32();
            if (ver == Version::V30) text = r.readString();
        }
        // Only the part of the grid a score file stores is accepted; anything else
        // is a damaged file, and the reading stops there.
        if (column < m.FirstColumn || column >= m.ColumnLimit || row < Row::FirstStored || row > Row::BarRow ||
            line < 0 || line > lastLine)
            throw VbError(VbErr::Subscript, "cell outside the score");
        if (ver == Version::V31 && code >= 151 && code <= 171) code = static_cast<int16_t>(code + 150);
        if (ver == Version::V30 && code >= 151 && code <= 171) code = static_cast<int16_t>(code + 850);
        if (ver == Version::V20) {
            if (code == CellCode::OctaveUp3)
                code = CellCode::OctaveUp1;
            else if (code == CellCode::OctaveUp1)
                code = CellCode::OctaveUp3;
        }
        // An empty code is an empty cell whatever else the record says.
        if (code == 0) continue;

        ScoreCell& cell = g(column, row, line);
        cell.Aux = aux;
        cell.Degree = degree;
        cell.Text = text;
        if (ver == Version::V40 || ver == Version::V31) {
            cell.Accidental = accidental;
            cell.Dot = dot;
        }
        int targetRow = row;
        if (row == Row::BarRow && !IsSpecialCode(code)) targetRow = Row::MovedFromBarRow;
        ScoreCell& target = g(column, targetRow, line);
        const bool wasEmpty = target.Code == 0;
        if (targetRow != row) cell.Code = 0;
        target.Code = code;
        if (ver != Version::V40 && code == CellCode::TextCell) target.Text += kOldTextTail;
        // The fill counter counts filled cells: a record repeating a cell adds nothing.
        if (wasEmpty) g(column, Row::FillCounter, line).Code += 1;
    }
}

void readBody(ItemReader& r, Version ver) {
    Model& m = model();
    SettingsArray& s = m.Settings;

    m.WorkTitle = r.readString();
    m.CopyrightText = r.readString();
    m.AdditionalInfo = r.readString();

    // Counts and bounds are checked before they are stored: a score of more
    // than 16 parts or beyond the last line the display maps hold is refused.
    s[S::VoiceCount] = static_cast<float>(readWholeIn(r, 1, 16, "part count"));
    s[S::FileHeaderValue] = r.readSingle();
    s[S::Tempo] = r.readSingle();
    s[S::OctaveRegister] = r.readSingle();
    s[S::BeatsPerBar] = r.readSingle();
    s[S::BeatUnit] = r.readSingle();
    s[S::LastLine] = static_cast<float>(readWholeIn(r, 0, kLastLineMax, "last line"));
    m.ComposerText = r.readString();
    m.LyricistText = r.readString();
    m.HeaderText3 = r.readString();
    s[S::GroupBarsNotJoined] = r.readSingle();
    for (int i = 0; i < 15; ++i) r.readInt16();
    m.ImportedFromMidi = r.readInt32();

    const int voices = s.whole(S::VoiceCount);
    const int lastLine = s.whole(S::LastLine);

    if (ver == Version::V40) {
        for (int j = 0; j <= 39; ++j) {
            const float v = r.readSingle();
            m.PageSetupMirror[j] = v;
            s[S::PageSetup(j)] = v;
            m.VoiceLabels[j] = r.readString();
        }
        services().pageSetupTakeOver();
        m.FirstRowIndent = r.readInt32();
        const ItemReader::Raw pic = r.next();
        if (pic.quoted || pic.size > 0)
            m.BackgroundPicture = CodePage::standard().decode(pic.data, pic.size);
        else
            m.BackgroundPicture.reset();
        for (int i = 0; i <= 6; ++i) {
            FontSpec f;
            f.name = r.readString();
            f.size = r.readInt32();
            f.bold = r.readInt32();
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
        s[S::PartProgram(p)] = r.readSingle();
        s[S::PartLevel(p)] = r.readSingle();
        s[S::BeatAccent(p)] = r.readSingle();
        s[S::PartWait(p)] = r.readSingle();
        s[S::DrumFlag(p)] = r.readSingle();
        if (ver != Version::V20) {
            s[S::StaffGroup(p)] = r.readSingle();
            m.SettingsMarkers[0].StaffGroups(p) = toInt32(s[S::StaffGroup(p)]);
        }
    }

    if (ver != Version::V20) {
        const int count = readWholeIn(r, 0, kMarkerLast + 1, "marker count");
        for (int i = 0; i < count; ++i) {
            const int n = readWholeIn(r, 0, kMarkerLast, "marker number");
            SettingsRecord& rec = m.SettingsMarkers[n];
            rec.OwnSettings() = r.readInt32();
            rec.BeatsPerBar() = r.readInt32();
            rec.BeatUnit() = r.readInt32();
            rec.Tempo() = r.readInt32();
            rec.OctaveRegister() = r.readInt32();
            for (int k = 0; k <= 20; ++k) {
                rec.BeatAccents(k) = r.readInt32();
                rec.PartPrograms(k) = r.readInt32();
                rec.PartWaits(k) = r.readInt32();
                rec.DrumFlags(k) = r.readInt32();
                rec.PartLevels(k) = r.readInt32();
                if (ver == Version::V40) rec.StaffGroups(k) = r.readInt32();
            }
        }
    }

    if (ver == Version::V40) {
        const int count = readWholeIn(r, 0, kLineRecordLast + 2, "line record count");
        for (int i = 0; i < count; ++i) {
            const int l = readWholeIn(r, 0, lastLine, "line number");
            LineRecord& rec = m.LineSettings[l];
            rec.OwnSettings = 1;
            rec.SystemRowCount = r.readInt32();
            rec.SystemRowIndex = r.readInt32();
            rec.LineStaffGroup = r.readInt32();
            rec.GroupOverride = r.readInt32();
            rec.BandHeight = r.readInt32();
            rec.SystemEndMark = r.readInt32();
            rec.ExtraSpacing = r.readInt32();
            rec.HideLine = r.readInt32();
        }
    }

    if (ver == Version::V20) {
        fillSettingsRecord0FromSettings(false);
    }

    for (int c = 0; c <= 15; ++c) s[S::ChannelPan(c)] = r.readSingle();
    for (int l = 0; l <= lastLine; ++l) m.lineText(l) = r.readString();

    readCells(r, ver);
}

}  // namespace

LoadResult loadScoreBytes(const QByteArray& bytes) {
    Model& m = model();
    m.Settings[S::FirstVisibleRow] = 0;
    ItemReader r(bytes);
    Version ver;
    try {
        const QString first = r.readString();
        if (first == QLatin1String("jianpu#4.0"))
            ver = Version::V40;
        else if (first == QLatin1String("jianpu#3.1"))
            ver = Version::V31;
        else if (first == QLatin1String("jianpu#3.0"))
            ver = Version::V30;
        else if (first == QLatin1String("jianpu#2.0"))
            ver = Version::V20;
        else
            return LoadResult::UnknownVersion;
    } catch (const VbError&) {
        return LoadResult::Failed;
    }

    if (ver == Version::V20) {
        m.ColumnLimit = 77;
        m.ScoreGrid.create(m.FirstColumn - 2, 79, -15, 160);
    }
    LoadResult result = LoadResult::Loaded;
    try {
        readBody(r, ver);
    } catch (const VbError&) {
        result = LoadResult::Partial;
    }
    // However the reading ended, the grid must cover the lines the score claims.
    ensureGridLines(m.Settings.whole(S::LastLine) + 16);

    if (ver == Version::V20) RelayoutTo57Columns();
    services().XXSZ_Click();
    ResetLineHeights();
    必须初始化();
    if (m.BackgroundPicture && FileExists(*m.BackgroundPicture))
        services().loadBackgroundPicture(fromWindowsPath(*m.BackgroundPicture));
    return result;
}

LoadResult LoadMus(const QString& path) {
    QByteArray bytes;
    if (!readWholeFile(path, &bytes)) {
        model().Settings[S::FirstVisibleRow] = 0;
        services().XXSZ_Click();
        ResetLineHeights();
        必须初始化();
        return LoadResult::Failed;
    }
    return loadScoreBytes(bytes);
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
    if (m.BackgroundPicture)
        w.str(*m.BackgroundPicture).endLine();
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
    for (int l = 0; l <= lastLine; ++l) {
        if (!g.lineAllocated(l)) continue;
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
            for (int r = Row::FirstStored; r <= Row::BarRow; ++r) {
                const ScoreCell& cell = g.get(c, r, l);
                if (cell.Code == 0) continue;
                w.integer(c).integer(r).integer(cell.Aux).integer(cell.Degree).integer(cell.Code).integer(l);
                w.str(cell.Text).integer(cell.Accidental).integer(cell.Dot).endLine();
            }
        }
    }
    if (lost) *lost = w.lostCharacters();
    return w.bytes();
}

bool SaveMus(const QString& path) {
    int lost = 0;
    const QByteArray bytes = scoreFileBytes(&lost);
    if (!writeFileAtomic(path, bytes)) {
        prompts().ask(model().MessageTable[Msg::SaveFailed], QString(), PromptButtons::Ok);
        return false;
    }
    if (lost > 0) prompts().ask(charactersLostMessage(lost), QString(), PromptButtons::Ok, PromptIcon::Warning);
    return true;
}

}  // namespace lumi
