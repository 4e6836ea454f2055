// Score files: what each version puts where, the conversions of the old
// versions, the re-layout of wide old scores, save/load round trips, and
// damaged or hostile input.  Fixture files are written here item by item, so
// these tests do not lean on the program's own writer to make their input.
#include "model/defaults.h"
#include "model/dump.h"
#include "model/inifile.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/notices.h"
#include "model/savetarget.h"
#include "model/scorefile.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QImage>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace lumi {
namespace {

// ---------------------------------------------------------------------------
// Writing fixture files by hand.

enum class Ver { V40, V31, V30, V20 };

// Gives the text of the version item without its quotes; head() adds them, and the tests use the
// bare text to name their traces.
const char* versionItem(Ver v) {
    switch (v) {
        case Ver::V40: return "jianpu#4.0";
        case Ver::V31: return "jianpu#3.1";
        case Ver::V30: return "jianpu#3.0";
        case Ver::V20: return "jianpu#2.0";
    }
    return "";
}

QByteArray gb(const QString& s) { return CodePage::standard().encode(s); }
// Puts quotes around the text and escapes nothing. A quote inside it would end the item early, so
// the texts passed to it must have none.
QByteArray q(const QString& s) { return QByteArray("\"") + gb(s) + "\""; }
QByteArray n(long long v) { return QByteArray::number(v); }

// The first seven members stand in the order of the file. They are plain ints, wider than the
// fields of a grid cell, so that a test can write a value that does not fit, such as an aux of 256
// or a code of 40000.
struct CellRec {
    int column, row, aux, degree, code, line;
    QString text;
    int accidental = 0, dot = 0;
};

// The six lists of a settings-marker record, in file order.
enum List { Accents, Programs, Waits, Drums, Levels, StaffGroups };

// The list values are computed and not stored. As k stays below 30, no two of them in a record are
// equal, so a value read into the wrong list or place is noticed. With base 200, Drums (3) and k =
// 4 the value is 200 + 90 + 4 = 294.
struct MarkerRec {
    int number;
    int own, beats, unit, tempo, octave;
    int base;  // list value (list, k) = base + 30 * list + k
    int value(int list, int k) const { return base + 30 * list + k; }
};

// Lets the tests walk over the six lists of a record by number. It returns a reference, so it
// serves for filling records as well as for checking them; a number outside the first five falls
// to StaffGroups.
int32_t& listOf(SettingsRecord& r, int list, int k) {
    switch (list) {
        case Accents: return r.BeatAccents(k);
        case Programs: return r.PartPrograms(k);
        case Waits: return r.PartWaits(k);
        case Drums: return r.DrumFlags(k);
        case Levels: return r.PartLevels(k);
        default: return r.StaffGroups(k);
    }
}

struct LineRec {
    int line;
    // In file order.
    int rowCount, rowIndex, staffGroup, groupOverride, band, endMark, extra, hide;
};

// Six raw items for one part. The staff group is left out when a 2.0 file is written.
struct PartRec {
    QByteArray program, level, accent, wait, drum, staffGroup;
};

// One score file as items; numeric items are kept as raw text so that a test
// can put anything at any place.
struct Source {
    Ver ver = Ver::V40;
    QByteArray version;  // empty: the item of ver
    QString title, copyright, info, composer, lyricist, header3;
    QByteArray voices = "1", fileHeader = "0", tempo = "100", octave = "0", beats = "4", unit = "4",
               lastLine = "15", groupBars = "0", imported = "0";
    std::array<QByteArray, 40> pageSetup;
    std::array<QString, 40> labels;
    QByteArray indent = "0";
    // Raw, because an empty item and a quoted empty text are different things in the file: left
    // empty it gives a blank line, while q() gives a string.
    QByteArray picture;  // the raw item
    std::array<FontSpec, 7> fonts;
    std::vector<PartRec> parts;
    // Set on its own, this lets a file claim a number of records that it does not have. The same
    // goes for the count of the line records below.
    QByteArray markerCount;  // empty: the number of markers
    std::vector<MarkerRec> markers;
    QByteArray lineRecordCount;  // empty: the number of line records
    std::vector<LineRec> lineRecords;
    std::array<QByteArray, 16> pans;
    std::vector<QString> lineTexts;
    std::vector<CellRec> cells;

    // The length of a record depends on the version: six numbers in 2.0, a text after them in 3.0,
    // and two more numbers for the marks in 3.1 and 4.0. A 2.0 cell is written as 3,23,60,4,-1,0
    // and the same cell in 4.0 as 3,23,60,4,-1,0,"",0,0.
    static QByteArray cellLine(const CellRec& c, Ver ver) {
        QList<QByteArray> it{n(c.column), n(c.row), n(c.aux), n(c.degree), n(c.code), n(c.line)};
        if (ver != Ver::V20) it << q(c.text);
        if (ver == Ver::V40 || ver == Ver::V31) it << n(c.accidental) << n(c.dot);
        return it.join(',') + "\r\n";
    }

    // The version, the three texts and the header line, which all versions share. It is a function
    // of its own so that a test can cut a file exactly behind the header.
    QByteArray head() const {
        QByteArray out;
        auto line = [&](const QList<QByteArray>& items) { out += items.join(',') + "\r\n"; };
        line({version.isEmpty() ? q(QString::fromLatin1(versionItem(ver))) : version});
        line({q(title), q(copyright), q(info)});
        QList<QByteArray> h{voices, fileHeader, tempo, octave, beats, unit, lastLine,
                            q(composer), q(lyricist), q(header3), groupBars};
        // Eleven items, fifteen zeros and the import flag make the 27 items of the header line;
        // with fewer zeros the flag would be read from the wrong place.
        for (int i = 0; i < 15; ++i) h << "0";
        h << imported;
        line(h);
        return out;
    }

    // Everything up to (not including) the cell records.
    QByteArray body() const {
        QByteArray out = head();
        auto line = [&](const QList<QByteArray>& items) { out += items.join(',') + "\r\n"; };
        if (ver == Ver::V40) {
            // Value and label of each of the forty entries alternate; they are not two blocks one
            // after the other.
            for (int j = 0; j < 40; ++j) {
                line({pageSetup[j].isEmpty() ? QByteArray("0") : pageSetup[j]});
                line({q(labels[j])});
            }
            line({indent});
            line({picture});
            for (const FontSpec& f : fonts) {
                line({q(f.name)});
                line({n(f.size)});
                line({n(f.bold)});
            }
        }
        for (const PartRec& p : parts) {
            line({p.program});
            line({p.level});
            line({p.accent});
            line({p.wait});
            line({p.drum});
            if (ver != Ver::V20) line({p.staffGroup});
        }
        if (ver != Ver::V20) {
            // The count comes before the records and tells the reader how many to expect. If it is
            // not true to them, the items that follow are taken for something else.
            line({markerCount.isEmpty() ? n(static_cast<long long>(markers.size())) : markerCount});
            // The staff groups are the last of the lists, so leaving them out for 3.x needs only a
            // smaller bound.
            const int lists = ver == Ver::V40 ? 6 : 5;
            for (const MarkerRec& m : markers) {
                line({n(m.number)});
                line({n(m.own), n(m.beats), n(m.unit), n(m.tempo), n(m.octave)});
                // The file goes through the index k on the outside and the lists on the inside:
                // the first value of each list, then the second value of each, and so on.
                // Exchanging the two loops would give a file with the same number of items in the
                // wrong places.
                for (int k = 0; k <= 20; ++k)
                    for (int li = 0; li < lists; ++li) line({n(m.value(li, k))});
            }
        }
        if (ver == Ver::V40) {
            line({lineRecordCount.isEmpty() ? n(static_cast<long long>(lineRecords.size())) : lineRecordCount});
            for (const LineRec& r : lineRecords) {
                line({n(r.line)});
                for (int v : {r.rowCount, r.rowIndex, r.staffGroup, r.groupOverride, r.band, r.endMark, r.extra, r.hide})
                    line({n(v)});
            }
        }
        // A pan that a test leaves empty is written as 64, the value a new score has.
        for (const QByteArray& p : pans) line({p.isEmpty() ? QByteArray("64") : p});
        for (const QString& t : lineTexts) line({q(t)});
        return out;
    }

    QByteArray bytes() const {
        QByteArray out = body();
        for (const CellRec& c : cells) out += cellLine(c, ver);
        return out;
    }
};

// A plain score of the given shape: default part tables, settings record 0, empty line texts.
Source plainSource(Ver ver, int voices = 1, int lastLine = 15) {
    // There is one part table more than there are voices, since p runs from 0 to voices, and one
    // line text for each line from 0 to lastLine. A test that changes voices or lastLine
    // afterwards must adjust these lists, or the reader takes the items that follow for missing
    // ones.
    Source s;
    s.ver = ver;
    s.voices = n(voices);
    s.lastLine = n(lastLine);
    s.pageSetup[21] = "195";
    for (int i = 0; i < 7; ++i) s.fonts[static_cast<size_t>(i)] = {QStringLiteral("Arial"), 10 + i, 0};
    for (int p = 0; p <= voices; ++p) s.parts.push_back({"0", "110", "116", "0", "0", "0"});
    // By position: record 0 with own settings, 4 beats of unit 4, tempo 100, octave 0, and list
    // values that start at 100.
    s.markers.push_back({0, 1, 4, 4, 100, 0, 100});
    s.lineTexts.assign(static_cast<size_t>(lastLine + 1), QString());
    return s;
}

// ---------------------------------------------------------------------------
// Looking at the model.

void freshScore() {
    // The model is global, so each case of a loop calls this before its load. resetModel comes
    // first because the other three fill in the model that it empties.
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
}

// Holds a copy of the cell, so changing it does not change the score.
struct Found {
    int column, row, line;
    ScoreCell cell;
};

// Every filled cell of the stored rows (-3..35), in line, column, row order.
std::vector<Found> storedCells() {
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    std::vector<Found> out;
    for (int l = g.firstLine(); l <= g.lastLine(); ++l) {
        // A line without storage has no cells, so it is skipped as a whole.
        if (!g.lineAllocated(l)) continue;
        for (int c = g.firstColumn(); c <= g.lastColumn(); ++c)
            for (int r = Row::FirstStored; r <= Row::BarRow; ++r)
                if (g.get(c, r, l).Code != 0) out.push_back({c, r, l, g.get(c, r, l)});
    }
    return out;
}

// The extent of the grid depends on how it was grown and not only on the music, so a score built
// by hand and the same score loaded from a file may differ there. Dropping this line lets the rest
// of the dumps be compared.
QByteArray withoutGridBounds(QByteArray dump) {
    QList<QByteArray> lines = dump.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.startsWith("GridLines "); });
    return lines.join('\n');
}

float setting(int i) { return model().Settings[i]; }

class ScoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshScore();
        // The test keeps a pointer to the object that the program uses for its prompts, and so can
        // read what was shown. A test that needs an empty record must replace both, as in
        // setPrompts(prompts_ = ...).
        prompts_ = std::make_shared<ScriptedPrompts>();
        setPrompts(prompts_);
        ASSERT_TRUE(dir_.isValid());
    }
    // The prompts are global and outlive the test, so a fresh object takes the place of the one
    // with this test's answers and records.
    void TearDown() override { setPrompts(std::make_shared<ScriptedPrompts>()); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    // The destructor of f closes the file and flushes it after the return value is made, so the
    // path that comes back leads to the whole content.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    // Goes through a real file, unlike loadScoreBytes. The name is the same every time, so each
    // call overwrites the file of the one before.
    LoadResult load(const QByteArray& bytes) { return LoadMus(writeFile(QStringLiteral("in.mjp"), bytes)); }
    QByteArray readBack(const QString& p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        return f.readAll();
    }

    std::shared_ptr<ScriptedPrompts> prompts_;
    QTemporaryDir dir_;
};

// ---------------------------------------------------------------------------
// Reading each version.

TEST_F(ScoreFileTest, EachVersionPutsItsRecordsIntoTheirTargets) {
    for (Ver ver : {Ver::V40, Ver::V31, Ver::V30, Ver::V20}) {
        SCOPED_TRACE(versionItem(ver));
        freshScore();
        const int voices = 2;
        // The values below differ from those of a new score wherever possible, and from part to
        // part and record to record, so that a value that is not read, or is read into the
        // neighbouring place, is found.
        Source s = plainSource(ver, voices, 15);
        s.title = QStringLiteral("茉莉花");
        s.copyright = QStringLiteral("版權 2024, 保留");
        s.info = QStringLiteral("江蘇民歌");
        s.composer = QStringLiteral("作曲：佚名");
        s.lyricist = QStringLiteral("作詞");
        s.header3 = QStringLiteral("第三行");
        s.fileHeader = "3";
        // A tempo with a fraction shows two things at once: the setting is a float and keeps
        // 96.25, while the settings record made for a 2.0 file holds 96.
        s.tempo = "96.25";
        s.octave = "-1";
        s.beats = "3";
        s.unit = "8";
        s.groupBars = "1";
        s.imported = "1";
        for (int j = 0; j < 40; ++j) {
            // Halves have an exact binary form, so the checks can compare floats with plain
            // equality.
            s.pageSetup[j] = QByteArray::number(j * 0.5);
            s.labels[j] = QStringLiteral("聲部%1").arg(j);
        }
        s.indent = "240";
        s.picture = q(QStringLiteral("C:\\圖 片\\no such picture.bmp"));
        for (int i = 0; i < 7; ++i) s.fonts[static_cast<size_t>(i)] = {QStringLiteral("宋体%1").arg(i), 11 + i, i % 2};
        s.parts.clear();
        // One bool among the numbers: the drum flag is 1 for part 2 and 0 for the others.
        for (int p = 0; p <= voices; ++p)
            s.parts.push_back({n(10 + p), n(100 + p), n(90 + p), n(p), n(p == 2), n(p + 1)});
        // Record 7 is there so that a record other than the first is read by its own number and
        // not by its position in the list, where it is the second.
        s.markers = {{0, 1, 3, 8, 96, -1, 200}, {7, 1, 2, 4, 132, 1, 500}};
        s.lineRecords = {{3, 2, 1, 5, 1, 2000, 1, 120, 0}, {9, 2, 0, 6, 0, 1800, 0, 60, 1}};
        for (int c = 0; c < 16; ++c) s.pans[c] = QByteArray::number(c + 0.5);
        s.lineTexts[0] = QStringLiteral("第一行歌詞");
        s.lineTexts[15] = QStringLiteral("末行");
        // Every cell stays inside the first system, where the 2.0 re-layout leaves cells in place.
        s.cells = {
            {2, 5, 0, 3, CellCode::KeyCell, 0, QString(), 0, 0},
            {3, 23, 60, 4, CellCode::Note, 0, QStringLiteral("圆滑头"), 2, 1},
            {10, 17, 255, 255, CellCode::GroupFirst, 1, QString(), 255, 255},
            {20, 35, 0, 0, CellCode::BarLine, 0, QString(), 0, 0},
            {56, -3, 7, 0, 100, 1, QString(), 0, 0},
        };
        // Taken before the load, as the page setup of a 2.0 or 3.x file has to be whatever the new
        // score had.
        std::array<float, 40> newScorePage{};
        for (int j = 0; j < 40; ++j) newScorePage[static_cast<size_t>(j)] = setting(S::PageSetup(j));
        ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);

        Model& m = model();
        const bool v40 = ver == Ver::V40, v20 = ver == Ver::V20;
        EXPECT_EQ(m.WorkTitle, s.title);
        EXPECT_EQ(m.CopyrightText, s.copyright);
        EXPECT_EQ(m.AdditionalInfo, s.info);
        EXPECT_EQ(m.ComposerText, s.composer);
        EXPECT_EQ(m.LyricistText, s.lyricist);
        EXPECT_EQ(m.HeaderText3, s.header3);
        EXPECT_EQ(setting(S::VoiceCount), 2);
        EXPECT_EQ(setting(S::FileHeaderValue), 3);
        EXPECT_EQ(setting(S::Tempo), 96.25f);
        EXPECT_EQ(setting(S::OctaveRegister), -1);
        EXPECT_EQ(setting(S::BeatsPerBar), 3);
        EXPECT_EQ(setting(S::BeatUnit), 8);
        EXPECT_EQ(setting(S::LastLine), 15);
        EXPECT_EQ(setting(S::GroupBarsNotJoined), 1);
        EXPECT_EQ(m.ImportedFromMidi, 1);

        // Page setup, labels, indent, picture and fonts come only with 4.0.
        for (int j = 0; j < 40; ++j) {
            // Only a 4.0 file brings a page setup. For the others the value from before the load
            // must still be there.
            const float want = v40 ? j * 0.5f : newScorePage[static_cast<size_t>(j)];
            EXPECT_EQ(setting(S::PageSetup(j)), want) << j;
            if (v40) EXPECT_EQ(m.PageSetupMirror[j], want) << j;
            EXPECT_EQ(m.VoiceLabels[j], v40 ? s.labels[j] : QString()) << j;
        }
        EXPECT_EQ(m.FirstRowIndent, v40 ? 240 : 0);
        // A score's picture is its own; the window's choice stays as it was.
        if (v40)
            EXPECT_EQ(m.ScorePicture, std::optional<QString>(QStringLiteral("C:\\圖 片\\no such picture.bmp")));
        else
            EXPECT_FALSE(m.ScorePicture.has_value());
        EXPECT_FALSE(m.BackgroundPicture.has_value());
        for (int i = 0; i < 7; ++i) {
            if (v40)
                EXPECT_EQ(m.FontTable[i], s.fonts[static_cast<size_t>(i)]) << i;
            else
                EXPECT_NE(m.FontTable[i].name, s.fonts[static_cast<size_t>(i)].name) << i;
        }

        // Part tables p = 0..VoiceCount; the part after them keeps its default.
        for (int p = 0; p <= voices; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(setting(S::PartProgram(p)), 10 + p);
            EXPECT_EQ(setting(S::PartLevel(p)), 100 + p);
            EXPECT_EQ(setting(S::BeatAccent(p)), 90 + p);
            EXPECT_EQ(setting(S::PartWait(p)), p);
            EXPECT_EQ(setting(S::DrumFlag(p)), p == 2 ? 1 : 0);
            EXPECT_EQ(setting(S::StaffGroup(p)), v20 ? 0 : p + 1);
        }
        EXPECT_EQ(setting(S::PartProgram(3)), 0);
        EXPECT_EQ(setting(S::PartLevel(3)), 110);

        if (!v20) {
            for (const MarkerRec& want : s.markers) {
                SCOPED_TRACE(want.number);
                SettingsRecord& r = m.SettingsMarkers[want.number];
                EXPECT_EQ(r.OwnSettings(), want.own);
                EXPECT_EQ(r.BeatsPerBar(), want.beats);
                EXPECT_EQ(r.BeatUnit(), want.unit);
                EXPECT_EQ(r.Tempo(), want.tempo);
                EXPECT_EQ(r.OctaveRegister(), want.octave);
                for (int k = 0; k <= 20; ++k)
                    for (int li = Accents; li <= Levels; ++li) EXPECT_EQ(listOf(r, li, k), want.value(li, k)) << li << "/" << k;
            }
            // The staff-group list exists only in 4.0; a 3.x record 0 keeps what the part tables gave it.
            for (int k = 0; k <= 20; ++k) {
                // In 4.0 the value comes from the record in the file: base 200 and list 5 give 350
                // + k. In 3.x it follows the part tables, which had p + 1, so it is 1, 2 and 3 for
                // k = 0, 1 and 2, and 0 for the rest.
                const int want0 = v40 ? s.markers[0].value(StaffGroups, k) : (k <= voices ? k + 1 : 0);
                EXPECT_EQ(m.SettingsMarkers[0].StaffGroups(k), want0) << k;
                EXPECT_EQ(m.SettingsMarkers[7].StaffGroups(k), v40 ? s.markers[1].value(StaffGroups, k) : 0) << k;
            }
        } else {
            // 2.0 carries no markers: record 0 is made from the header and part tables.
            SettingsRecord& r = m.SettingsMarkers[0];
            EXPECT_EQ(r.OwnSettings(), 1);
            EXPECT_EQ(r.BeatsPerBar(), 3);
            EXPECT_EQ(r.BeatUnit(), 8);
            EXPECT_EQ(r.Tempo(), 96);
            EXPECT_EQ(r.OctaveRegister(), -1);
            for (int p = 0; p <= voices; ++p) {
                EXPECT_EQ(r.PartPrograms(p), 10 + p);
                EXPECT_EQ(r.PartLevels(p), 100 + p);
                EXPECT_EQ(r.BeatAccents(p), 90 + p);
                EXPECT_EQ(r.PartWaits(p), p);
                EXPECT_EQ(r.DrumFlags(p), p == 2 ? 1 : 0);
            }
            EXPECT_TRUE(m.SettingsMarkers[7].isZero());
        }

        // Line records (4.0).  Band heights are not compared: loading derives them
        // from the spacing of every shown line.
        for (const LineRec& want : s.lineRecords) {
            SCOPED_TRACE(want.line);
            const LineRecord& r = m.LineSettings[want.line];
            // OwnSettings is 1 for a line that had a record in the file. For the older versions it
            // must be 0, and the other fields are not compared.
            EXPECT_EQ(r.OwnSettings, v40 ? 1 : 0);
            if (!v40) continue;
            EXPECT_EQ(r.SystemRowCount, want.rowCount);
            EXPECT_EQ(r.SystemRowIndex, want.rowIndex);
            EXPECT_EQ(r.LineStaffGroup, want.staffGroup);
            EXPECT_EQ(r.GroupOverride, want.groupOverride);
            EXPECT_EQ(r.SystemEndMark, want.endMark);
            EXPECT_EQ(r.ExtraSpacing, want.extra);
            EXPECT_EQ(r.HideLine, want.hide);
        }

        for (int c = 0; c < 16; ++c) EXPECT_EQ(setting(S::ChannelPan(c)), c + 0.5f) << c;
        for (int l = 0; l <= 15; ++l) EXPECT_EQ(m.lineText(l), s.lineTexts[static_cast<size_t>(l)]) << l;

        const std::vector<Found> cells = storedCells();
        // The number is compared first, so a cell too many is found as well; the loop below looks
        // only at the cells that are expected.
        ASSERT_EQ(cells.size(), s.cells.size());
        for (const CellRec& want : s.cells) {
            SCOPED_TRACE(testing::Message() << "cell " << want.column << "," << want.row << "," << want.line);
            const ScoreCell& c = m.ScoreGrid.get(want.column, want.row, want.line);
            EXPECT_EQ(c.Code, want.code);
            EXPECT_EQ(c.Aux, want.aux);
            EXPECT_EQ(c.Degree, want.degree);
            EXPECT_EQ(c.Text, v20 ? QString() : want.text);
            const bool hasMarks = v40 || ver == Ver::V31;
            EXPECT_EQ(c.Accidental, hasMarks ? want.accidental : 0);
            EXPECT_EQ(c.Dot, hasMarks ? want.dot : 0);
            // No two cells of this fixture share a column of the same line, so each counter has to
            // be exactly 1.
            EXPECT_EQ(m.ScoreGrid.get(want.column, Row::FillCounter, want.line).Code, 1);
        }
        // The same bounds for every version, so a 2.0 file must not leave its own wider layout
        // behind.
        EXPECT_EQ(m.ColumnLimit, 57);
        EXPECT_EQ(m.FirstColumn, 2);
        EXPECT_EQ(m.FirstNoteColumn, 3);
    }
}

TEST_F(ScoreFileTest, CellCodesAndTextsAreConvertedOnlyByTheVersionsThatNeedIt) {
    const QString oldText = QStringLiteral("歌詞~宋体");
    const QString newText = QStringLiteral("歌詞~宋体~true~false~");
    const QString tail = QStringLiteral("~false~false~");
    struct Case {
        Ver ver;
        int code;
        QString text;
        int wantCode;
        QString wantText;
    };
    // Version 3.1 adds 150 to the codes 151 to 171, so 160 becomes 310, and 3.0 adds 850, so 151
    // becomes 1001. The neighbours 150 and 172 stay, which fixes both ends of the range. Version
    // 2.0 exchanges 58 and 60 instead. Code 90 gets two more text items in all old versions, even
    // in 2.0 where the text itself is empty. Version 4.0 changes nothing, not even codes that an
    // older version would convert.
    const Case cases[] = {
        {Ver::V31, 150, {}, 150, {}},
        {Ver::V31, 151, {}, 301, {}},
        {Ver::V31, 160, {}, 310, {}},
        {Ver::V31, 171, {}, 321, {}},
        {Ver::V31, 172, {}, 172, {}},
        {Ver::V31, 58, {}, 58, {}},
        {Ver::V31, 90, oldText, 90, oldText + tail},
        {Ver::V31, 34, QStringLiteral("1.2."), 34, QStringLiteral("1.2.")},
        {Ver::V30, 150, {}, 150, {}},
        {Ver::V30, 151, {}, 1001, {}},
        {Ver::V30, 171, {}, 1021, {}},
        {Ver::V30, 172, {}, 172, {}},
        {Ver::V30, 60, {}, 60, {}},
        {Ver::V30, 90, oldText, 90, oldText + tail},
        {Ver::V20, 58, {}, 60, {}},
        {Ver::V20, 60, {}, 58, {}},
        {Ver::V20, 59, {}, 59, {}},
        {Ver::V20, 151, {}, 151, {}},
        {Ver::V20, 90, {}, 90, tail},
        {Ver::V40, 151, {}, 151, {}},
        {Ver::V40, 171, {}, 171, {}},
        {Ver::V40, 58, {}, 58, {}},
        {Ver::V40, 60, {}, 60, {}},
        {Ver::V40, 301, {}, 301, {}},
        {Ver::V40, 1001, {}, 1001, {}},
        {Ver::V40, 90, newText, 90, newText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << versionItem(c.ver) << " code " << c.code);
        freshScore();
        Source s = plainSource(c.ver);
        // Column 12 of the first line lies well inside the first system, so the new layout of 2.0
        // files does not move the cell and it can be looked up in the same place for each version.
        s.cells = {{12, 22, 0, 0, c.code, 0, c.text, 0, 0}};
        ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
        const ScoreCell& cell = model().ScoreGrid.get(12, 22, 0);
        EXPECT_EQ(cell.Code, c.wantCode);
        EXPECT_EQ(cell.Text, c.wantText);
    }
}

// Most cell records are small whole numbers around an empty text and are read
// in one pass; every other spelling of the same record must read the same.
TEST_F(ScoreFileTest, ACellRecordReadsTheSameWhicheverWayItsItemsAreSpelled) {
    const QString strong = QStringLiteral("漸強~細明體~False~False~");
    struct Case {
        QByteArray record;
        int aux, dot;
        QString text;
    };
    // Fractions are rounded to the nearest whole number and halves go to the even one: .5 gives 0,
    // 1.5 gives 2 and 60.5 gives 60. Spaces, a plus sign, leading zeros, an exponent and a missing
    // text must not change the record either.
    const Case cases[] = {
        {"12,22,60,4,-1,3,\"\",2,1\r\n", 60, 1, {}},
        {"12,22,60,4,-1,3,\"\",2,1\n", 60, 1, {}},
        {"12,22,60,4,-1,3,\"\",2,1", 60, 1, {}},  // the last record, without its line end
        {"12,22,60,4,-1,3,,2,1\r\n", 60, 1, {}},
        {"12, 22,60 ,4,-1,3, \"\",2,1\r\n", 60, 1, {}},
        {"12.0,22,+60,4,-1.0,3,\"\",2,.5\r\n", 60, 0, {}},
        {"12,22,60.5,4,-1,3,\"\",2,1.5\r\n", 60, 2, {}},
        {"12,22,0000000060,4,-1,3,\"\",2,1\r\n", 60, 1, {}},
        {"12,22,6E1,4,-1,3,\"\",2,1\r\n", 60, 1, {}},
        {"12,22,60,4,-1,3," + q(strong) + ",2,1\r\n", 60, 1, strong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.constData());
        freshScore();
        // The plain source has no cells, so the record put behind it is the first and only one.
        ASSERT_EQ(load(plainSource(Ver::V40).bytes() + c.record), LoadResult::Loaded);
        const ScoreGridArray& g = model().ScoreGrid;
        const ScoreCell& cell = g.get(12, 22, 3);
        EXPECT_EQ(cell.Code, -1);
        EXPECT_EQ(cell.Aux, c.aux);
        EXPECT_EQ(cell.Degree, 4);
        EXPECT_EQ(cell.Accidental, 2);
        EXPECT_EQ(cell.Dot, c.dot);
        EXPECT_EQ(cell.Text, c.text);
        EXPECT_EQ(g.code(12, Row::FillCounter, 3), 1);
        // Another spelling, even with a fraction that is rounded, does not count as a value
        // brought into range.
        EXPECT_TRUE(prompts_->shown().empty());
    }

    // Texts repeated, alternating and cut by empty ones each come back as written.
    const QString texts[] = {strong, strong, {}, QStringLiteral("p~宋体~false~false~"), strong, {}, strong};
    Source s = plainSource(Ver::V40);
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
        s.cells.push_back({10 + i, 22, 0, 0, CellCode::TextCell, 2, texts[i], 0, 0});
    freshScore();
    ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) {
        EXPECT_EQ(model().ScoreGrid.get(10 + i, 22, 2).Text, texts[i]) << i;
        EXPECT_EQ(model().ScoreGrid.code(10 + i, 22, 2), CellCode::TextCell) << i;
    }
}

TEST_F(ScoreFileTest, OnlyBarSignsStayOnTheBarRow) {
    struct Case {
        int code;
        bool stays;
    };
    // The codes 241, 246, 251 and 253 stay, while 240, 252 and 254 do not. So the range has a gap
    // at 252 besides its two ends, and a simple check of lower and upper bound would be wrong.
    // Code 4 stays, its neighbours 3 and 5 move.
    const Case cases[] = {{4, true},    {241, true},   {246, true},  {251, true}, {253, true},
                          {252, false}, {240, false},  {254, false}, {-1, false}, {19, false},
                          {90, false},  {1001, false}, {3, false},   {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        freshScore();
        Source s = plainSource(Ver::V40);
        s.cells = {{30, Row::BarRow, 9, 8, c.code, 4, QStringLiteral("t"), 1, 2}};
        ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
        const ScoreGridArray& g = model().ScoreGrid;
        const ScoreCell& bar = g.get(30, Row::BarRow, 4);
        const ScoreCell& above = g.get(30, Row::MovedFromBarRow, 4);
        EXPECT_EQ(bar.Code, c.stays ? c.code : 0);
        EXPECT_EQ(above.Code, c.stays ? 0 : c.code);
        // Only the code moves; the other fields stay where the file put them.
        EXPECT_EQ(bar.Aux, 9);
        EXPECT_EQ(bar.Degree, 8);
        EXPECT_EQ(bar.Text, QStringLiteral("t"));
        EXPECT_EQ(bar.Accidental, 1);
        EXPECT_EQ(bar.Dot, 2);
        // Moving the code to the row above must not count the cell a second time, nor take it out
        // of the count.
        EXPECT_EQ(g.get(30, Row::FillCounter, 4).Code, 1);
    }
}

TEST_F(ScoreFileTest, FillCountersCountTheFilledCellsOfEachColumn) {
    Source s = plainSource(Ver::V31);
    s.cells = {
        {8, 23, 1, 1, -1, 2, {}, 0, 0},
        {8, 22, 0, 0, 60, 2, {}, 0, 0},
        {8, 24, 0, 0, 64, 2, {}, 0, 0},
        {8, 23, 5, 2, -1, 2, {}, 0, 0},   // the same cell again: the later record wins, counted once
        {9, 23, 0, 0, 0, 2, QStringLiteral("x"), 3, 3},  // an empty code is no cell at all
        {8, 23, 0, 0, -1, 3, {}, 0, 0},
    };
    ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
    const ScoreGridArray& g = model().ScoreGrid;
    EXPECT_EQ(g.get(8, Row::FillCounter, 2).Code, 3);
    EXPECT_EQ(g.get(8, 23, 2).Aux, 5);
    EXPECT_EQ(g.get(8, 23, 2).Degree, 2);
    EXPECT_EQ(g.get(9, Row::FillCounter, 2).Code, 0);
    // A record with code 0 leaves nothing behind, so its text and marks are dropped too and the
    // cell equals a default one.
    EXPECT_EQ(g.get(9, 23, 2), ScoreCell{});
    EXPECT_EQ(g.get(8, Row::FillCounter, 3).Code, 1);
    EXPECT_EQ(storedCells().size(), 4u);
}

// ---------------------------------------------------------------------------
// The 77-column layout of version 2.0.

TEST_F(ScoreFileTest, WideOldScoreIsRelaidIntoFiftySevenColumnsKeepingEveryNote) {
    const int voices = 2, systems = 24, lastLine = voices * systems - 1;
    Source s = plainSource(Ver::V20, voices, lastLine);
    // Per part, the notes in flow order: (part, sequence number) with the old system in Degree.
    std::vector<std::pair<int, int>> flow;
    // The key codes count up from 1 to 48 here, so each line head of the old score can be told
    // from the others after the move.
    std::map<std::pair<int, int>, int> keyOf;  // (old system, part) -> key code
    int seq[2] = {0, 0};
    for (int sys = 0; sys < systems; ++sys) {
        for (int p = 0; p < voices; ++p) {
            const int line = sys * voices + p;
            keyOf[{sys, p}] = (sys * 2 + p) % 200 + 1;
            s.cells.push_back({2, Row::KeyCell, 0, keyOf[{sys, p}], CellCode::KeyCell, line, {}, 0, 0});
        }
        // Columns spread over the whole old width, the last one included.
        for (int c : {3, 4 + sys % 7, 40, 57 + sys % 5, 76}) {
            // Column 3 and the one after it lie at the start, 40 in the middle, and the last two,
            // from 57 on, lie beyond column 56, where the new layout ends. So every old system has
            // notes that cannot stay where they are.
            for (int p = 0; p < voices; ++p) {
                if (p == 1 && c == 40) continue;  // parts need not be filled alike
                const int line = sys * voices + p;
                // The note carries its own check data: Aux is its number within the part and
                // Degree its old system. The first part reaches 120 notes and the second 96, which
                // fits in a byte.
                s.cells.push_back({c, 23, seq[p]++, sys, CellCode::Note, line, {}, 0, 0});
                // The mark stands one row above its note and belongs to it, so both must arrive in
                // the same column and line.
                s.cells.push_back({c, 22, 0, 0, CellCode::OctaveUp2, line, {}, 0, 0});
            }
        }
    }
    // A stale undo step from before the load.
    model().UndoRing[0].Count = 3;
    model().UndoRing[0].cells.push_back(SavedCell{});
    model().RedoRing[2].Count = 1;

    ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
    Model& m = model();
    EXPECT_EQ(m.ColumnLimit, 57);
    EXPECT_EQ(m.FirstColumn, 2);
    EXPECT_EQ(m.FirstNoteColumn, 3);
    for (const Ctrlz& z : m.UndoRing) EXPECT_TRUE(z.Count == 0 && z.cells.empty());
    for (const Ctrlz& z : m.RedoRing) EXPECT_TRUE(z.Count == 0 && z.cells.empty());

    // Looks at the model through model() and takes no reference from outside, because it runs
    // twice: after the load and again after the score was saved and read back.
    auto checkScore = [&](const char* when) {
        SCOPED_TRACE(when);
        Model& m = model();
        // The new layout needs more systems than the old one, so the last line is read from the
        // model and not taken from the fixture.
        const int newLast = m.Settings.whole(S::LastLine);
        std::vector<std::vector<int>> notes(voices);   // sequence numbers per part in flow order
        std::map<int, int> firstSystemOf;               // old system -> new system of its first note
        std::map<std::pair<int, int>, int> keysFound;   // (new system, part) -> key code
        int octaveMarks = 0;
        for (const Found& f : storedCells()) {
            ASSERT_GE(f.column, 2);
            ASSERT_LE(f.column, 56) << "line " << f.line;
            ASSERT_LE(f.line, newLast);
            if (f.cell.Code == CellCode::KeyCell) {
                keysFound[{f.line / voices, f.line % voices}] = f.cell.Degree;
                EXPECT_EQ(f.column, 2);
                EXPECT_EQ(f.row, Row::KeyCell);
            }
            if (f.cell.Code == CellCode::OctaveUp2) ++octaveMarks;
            // Every column with a cell is counted, or the repaint would skip it.
            EXPECT_GT(m.ScoreGrid.get(f.column, Row::FillCounter, f.line).Code, 0);
        }
        // Flow order is system, then column; within that each part has its own line.
        for (int l = 0; l <= newLast; ++l) {
            for (int c = 3; c <= 56; ++c) {
                const ScoreCell& x = m.ScoreGrid.get(c, 23, l);
                if (x.Code != CellCode::Note) continue;
                notes[static_cast<size_t>(l % voices)].push_back(x.Aux);
                // The loop goes through the lines upwards, so the first note met with this Degree
                // is the first of its old system, and later ones must not overwrite it.
                if (!firstSystemOf.count(x.Degree)) firstSystemOf[x.Degree] = l / voices;
                EXPECT_EQ(m.ScoreGrid.get(c, 22, l).Code, CellCode::OctaveUp2) << "the octave dot left its note";
            }
        }
        for (int p = 0; p < voices; ++p) {
            // The notes must come out as 0, 1, 2 and so on without a gap. One comparison thereby
            // finds a lost note, a doubled one and two in the wrong order.
            std::vector<int> want(static_cast<size_t>(seq[p]));
            for (int i = 0; i < seq[p]; ++i) want[static_cast<size_t>(i)] = i;
            EXPECT_EQ(notes[static_cast<size_t>(p)], want) << "part " << p;
        }
        EXPECT_EQ(octaveMarks, seq[0] + seq[1]);
        // Each old system's line head stands where that system's music now begins.
        ASSERT_EQ(firstSystemOf.size(), static_cast<size_t>(systems));
        for (int sys = 0; sys < systems; ++sys)
            for (int p = 0; p < voices; ++p)
                EXPECT_EQ(keysFound[std::make_pair(firstSystemOf[sys], p)], keyOf[std::make_pair(sys, p)]) << "old system " << sys << " part " << p;
    };
    checkScore("after loading");

    // The re-laid score must also fit its own file.
    const QString out = path(QStringLiteral("relaid.mjp"));
    ASSERT_TRUE(SaveMus(out));
    freshScore();
    ASSERT_EQ(LoadMus(out), LoadResult::Loaded);
    checkScore("after saving and loading again");
}

// ---------------------------------------------------------------------------
// Round trips.

// A score that uses every kind of stored field.
void buildRichScore(const std::optional<QString>& picture) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const int voices = 3, lastLine = 31;
    m.WorkTitle = QStringLiteral("梁祝, 選段");
    m.CopyrightText = QStringLiteral("©版權所有");
    m.AdditionalInfo = QStringLiteral("小提琴協奏曲");
    m.ComposerText = QStringLiteral("何占豪 \"陳鋼\"");
    m.LyricistText = QStringLiteral("  前後空白  ");
    m.HeaderText3 = QStringLiteral("a,b,c");
    m.ImportedFromMidi = 1;
    s[S::VoiceCount] = voices;
    s[S::FileHeaderValue] = 2;
    s[S::Tempo] = 72.5f;
    s[S::OctaveRegister] = -2;
    s[S::BeatsPerBar] = 6;
    s[S::BeatUnit] = 8;
    s[S::LastLine] = lastLine;
    s[S::GroupBarsNotJoined] = 1;
    // The grid must have the lines before cells are put on them, and a few more than the score
    // uses.
    ensureGridLines(lastLine + 16);
    // Tenths have no exact binary form, so the written number needs enough digits to give the same
    // float again.
    for (int j = 0; j < 40; ++j) s[S::PageSetup(j)] = j == 21 ? 195.0f : j * 0.1f - 1.0f;
    m.VoiceLabels[0] = QStringLiteral("長笛");
    m.VoiceLabels[2] = QStringLiteral("Violin \"I\"");
    m.VoiceLabels[39] = QStringLiteral("末");
    m.FirstRowIndent = -120;
    m.BackgroundPicture = picture;
    m.FontTable[3] = {QStringLiteral("黑体"), 24, 1};
    for (int p = 0; p <= voices; ++p) {
        s[S::PartProgram(p)] = 40 + p;
        s[S::PartLevel(p)] = 127 - p;
        s[S::BeatAccent(p)] = 80.5f + p;
        s[S::PartWait(p)] = p * 3;
        s[S::DrumFlag(p)] = p == 1;
        s[S::StaffGroup(p)] = p;
    }
    // The two lowest and the two highest record numbers; 5000 is the last one a file may name.
    for (int n : {0, 1, 4999, 5000}) {
        SettingsRecord& r = m.SettingsMarkers[n];
        r = SettingsRecord{};
        r.OwnSettings() = 1;
        r.BeatsPerBar() = 2 + n % 5;
        r.BeatUnit() = 4;
        r.Tempo() = 60 + n % 100;
        r.OctaveRegister() = -1;
        for (int k = 0; k <= 20; ++k)
            for (int li = Accents; li <= StaffGroups; ++li) listOf(r, li, k) = n % 7 + li * 100 + k - 10;
    }
    for (int l : {0, 5, 30, 31}) {
        LineRecord& r = m.LineSettings[l];
        r = LineRecord{1, 30 + l, 1440, 3, l % 3, 1, 2, 1, 1};
    }
    for (int c = 0; c < 16; ++c) s[S::ChannelPan(c)] = c * 8.25f;
    // The line break lies inside a quoted text, so a reader that splits the file at line ends
    // before it looks at the quotes would break here.
    m.lineText(0) = QStringLiteral("第一段\r\n第二段");
    m.lineText(7) = QStringLiteral("啊,哦");
    m.lineText(31) = QStringLiteral("終");

    auto put = [&](int c, int r, int l, int16_t code, uint8_t aux, uint8_t degree, const QString& text,
                   uint8_t acc, uint8_t dot) {
        ScoreCell& x = m.ScoreGrid(c, r, l);
        // Asked before the code is set: a second write to the same cell must not raise the counter
        // again, as the counter holds the number of filled cells and not of writes.
        if (x.Code == 0) m.ScoreGrid(c, Row::FillCounter, l).Code += 1;
        x.Code = code;
        x.Aux = aux;
        x.Degree = degree;
        x.Text = text;
        x.Accidental = acc;
        x.Dot = dot;
    };
    put(2, 5, 0, CellCode::KeyCell, 0, 7, {}, 0, 0);
    put(2, 35, 0, CellCode::ScoreStartMarker, 0, 0, {}, 0, 0);
    put(3, 23, 0, CellCode::Note, 255, 128, QStringLiteral("延音头"), 255, 255);
    put(3, 22, 0, CellCode::OctaveUp1, 0, 0, {}, 0, 0);
    put(3, 24, 0, CellCode::DurationLine2, 0, 0, {}, 0, 0);
    put(4, -3, 1, 100, 0, 0, {}, 0, 0);
    put(4, -1, 1, CellCode::GroupLast, 64, 2, {}, 2, 2);
    put(10, 12, 2, CellCode::TextCell, 14, 0, QStringLiteral("他說\"好\"~楷体~true~false~"), 0, 0);
    put(11, 16, 3, CellCode::VoltaStart, 0, 0, QStringLiteral("1.2."), 0, 0);
    put(20, 35, 3, CellCode::BarLine, 0, 0, {}, 0, 0);
    put(20, 34, 3, CellCode::Fermata, 0, 0, {}, 0, 0);
    put(56, 35, 31, 251, 0, 0, {}, 0, 0);
    // The lowest and the highest code that 16 bits can hold.
    put(56, 23, 31, -32768, 0, 0, {}, 0, 0);
    put(55, 23, 31, 32767, 0, 0, {}, 0, 0);
    put(30, 18, 17, 1240, 1, 1, QStringLiteral("裝飾"), 0, 0);
}

TEST_F(ScoreFileTest, SaveLoadSaveReproducesTheScore) {
    // A path, no picture at all, and an empty path are three different states, and each must come
    // back as itself.
    const std::optional<QString> pictures[] = {
        QStringLiteral("C:\\My Pictures\\背景 圖.jpg"),
        std::nullopt,
        QString(),  // chosen once and cleared again
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture ? picture->toStdString() : std::string("(no picture)"));
        freshScore();
        buildRichScore(picture);
        // Band heights and the system rows of each shown line follow from the score;
        // loading derives them again, so the score saved is one already derived.
        BuildLineMaps();
        ResetLineHeights();
        const QString first = path(QStringLiteral("first.mjp"));
        ASSERT_TRUE(SaveMus(first));
        EXPECT_TRUE(prompts_->shown().empty());

        // What loading gives back: the stand-in for the quote.
        for (const Found& f : storedCells()) {
            // A quote would end the text in the file, so it is saved as the full-width quote
            // U+FF02. The expected model gets the same change here, after the save. The found cell
            // is a copy, so the new text is written to the grid itself.
            QString t = f.cell.Text;
            model().ScoreGrid(f.column, f.row, f.line).Text = t.replace(QLatin1Char('"'), QChar(0xFF02));
        }
        Model& m0 = model();
        m0.ComposerText.replace(QLatin1Char('"'), QChar(0xFF02));
        m0.VoiceLabels[2].replace(QLatin1Char('"'), QChar(0xFF02));
        // The picture comes back as the score's own, not as the window's choice.
        m0.ScorePicture = m0.BackgroundPicture;
        m0.ScorePictureRead = true;
        m0.BackgroundPicture.reset();
        // Taken last, after all the changes that turn the score as built into the score as loaded.
        const QByteArray before = withoutGridBounds(dumpModel());

        freshScore();
        ASSERT_EQ(LoadMus(first), LoadResult::Loaded);
        const QByteArray loaded = dumpModel();
        // The extent of the grid is left out here because one score was built by hand. The
        // comparison at the end of the loop uses the whole dump, since both models there come from
        // a file.
        EXPECT_EQ(withoutGridBounds(loaded).toStdString(), before.toStdString());
        EXPECT_EQ(model().ComposerText, QStringLiteral("何占豪 ＂陳鋼＂"));
        EXPECT_EQ(model().lineText(0), QStringLiteral("第一段\r\n第二段"));
        EXPECT_EQ(model().ScorePicture, picture);
        EXPECT_FALSE(model().BackgroundPicture.has_value());

        const QString second = path(QStringLiteral("second.mjp"));
        ASSERT_TRUE(SaveMus(second));
        // Saving what was loaded must give the same bytes, though the first file was written from
        // texts that still had plain quotes.
        EXPECT_EQ(readBack(first), readBack(second));

        freshScore();
        ASSERT_EQ(LoadMus(second), LoadResult::Loaded);
        EXPECT_EQ(dumpModel().toStdString(), loaded.toStdString());
    }
}

// ---------------------------------------------------------------------------
// The written file, item by item.

struct Item {
    // Quotes are not part of raw, so quoted is what tells an empty text from an empty item.
    QByteArray raw;
    bool quoted;
};

// The items of one written line (no line breaks inside strings here).
QList<Item> itemsOf(const QByteArray& line) {
    // A blank line gives one empty item without quotes, not an empty list. A comma at the very end
    // gives one more: for 5, the loop steps over the comma, finds no other and takes the empty
    // rest as the second item.
    QList<Item> out;
    qsizetype i = 0;
    for (;;) {
        if (i < line.size() && line[i] == '"') {
            const qsizetype close = line.indexOf('"', i + 1);
            EXPECT_GE(close, 0) << line.toStdString();
            out.push_back({line.mid(i + 1, close - i - 1), true});
            i = close + 1;
        } else {
            qsizetype comma = line.indexOf(',', i);
            if (comma < 0) comma = line.size();
            out.push_back({line.mid(i, comma - i), false});
            i = comma;
        }
        if (i >= line.size()) break;
        // After a closing quote only a comma or the end of the line may follow, so stray
        // characters behind a text are reported here.
        EXPECT_EQ(line[i], ',') << line.toStdString();
        ++i;
    }
    return out;
}

TEST_F(ScoreFileTest, WrittenFileFollowsTheRecordLayout) {
    // One voice and sixteen are the smallest and the largest number that a file may have.
    for (int voices : {1, 2, 16}) {
        SCOPED_TRACE(voices);
        freshScore();
        Model& m = model();
        m.Settings[S::VoiceCount] = voices;
        // All 17 programs are set, but just those from 0 to the voice count may be written. One
        // too many would push the items behind them out of place.
        for (int p = 0; p <= 16; ++p) m.Settings[S::PartProgram(p)] = 1000 + p;
        ScoreGridArray& g = m.ScoreGrid;
        // Written in scrambled order; the file must hold them by line, column, row.
        g(40, 23, 3).Code = -1;
        g(5, 35, 3).Code = 4;
        g(5, -3, 3).Code = 100;
        g(56, 23, 0).Code = 2;
        g(2, 5, 0).Code = 19;
        // None of these is part of a stored cell: column 1, the columns past the
        // line, row -4, the counter and selection rows, lines past the last one.
        g(1, 35, 0).Code = 252;
        g(57, 23, 0).Code = -1;
        g(59, 23, 0).Code = -1;
        g(0, 23, 0).Code = -1;
        g(6, -4, 0).Code = 7;
        g(6, 36, 0).Code = 5;
        g(6, 37, 0).Code = 1;
        g(6, 23, 16).Code = -1;
        g(6, 23, -1).Code = -1;

        const QByteArray bytes = scoreFileBytes();
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        // The file ends with a line break, so the split leaves an empty piece at the end that is
        // no line.
        lines.removeLast();
        for (QByteArray& l : lines) {
            ASSERT_TRUE(l.endsWith('\r'));
            l.chop(1);
        }
        int at = 0;
        // Reads one line and moves on, so the order of the calls below is the order of the file.
        // Past the end it gives an empty list, and number() and text() then report a wrong size
        // but still take item 0 without running out of bounds, thanks to value().
        auto next = [&]() -> QList<Item> {
            EXPECT_LT(at, lines.size());
            return at < lines.size() ? itemsOf(lines[at++]) : QList<Item>{};
        };
        auto number = [&]() -> QByteArray {
            const QList<Item> it = next();
            EXPECT_EQ(it.size(), 1) << "line " << at;
            EXPECT_FALSE(it.value(0).quoted) << "line " << at;
            return it.value(0).raw;
        };
        auto text = [&]() {
            const QList<Item> it = next();
            EXPECT_EQ(it.size(), 1) << "line " << at;
            EXPECT_TRUE(it.value(0).quoted) << "line " << at;
        };

        EXPECT_EQ(lines[at++], QByteArray("\"jianpu#4.0\""));
        const QList<Item> texts = next();
        ASSERT_EQ(texts.size(), 3);
        for (const Item& i : texts) EXPECT_TRUE(i.quoted);
        const QList<Item> header = next();
        ASSERT_EQ(header.size(), 27);
        EXPECT_EQ(header[0].raw, n(voices));
        EXPECT_EQ(header[2].raw, "100");
        EXPECT_EQ(header[6].raw, "15");
        for (int i : {7, 8, 9}) EXPECT_TRUE(header[i].quoted) << i;
        for (int i = 11; i <= 25; ++i) EXPECT_EQ(header[i].raw, "0") << i;
        for (int j = 0; j < 40; ++j) {
            // The values of a new score are whole numbers, so they are written without a decimal
            // point.
            EXPECT_EQ(number(), n(m.Settings.whole(S::PageSetup(j)))) << j;
            text();
        }
        EXPECT_EQ(number(), "0");                      // first-system indent
        // Compared as a raw line, because itemsOf() would return one empty item for it.
        EXPECT_EQ(lines[at++], QByteArray());          // no background picture: an empty item
        for (int i = 0; i < 7; ++i) {
            text();
            number();
            number();
        }
        for (int p = 0; p <= voices; ++p) {
            EXPECT_EQ(number(), n(1000 + p)) << "part " << p;
            EXPECT_EQ(number(), "110");
            number();
            EXPECT_EQ(number(), "0");
            EXPECT_EQ(number(), "0");
            EXPECT_EQ(number(), "0");
        }
        // A new score has settings record 0 and nothing else.
        EXPECT_EQ(number(), "1");
        EXPECT_EQ(number(), "0");
        const QList<Item> rec = next();
        ASSERT_EQ(rec.size(), 5);
        EXPECT_EQ(rec[0].raw, "1");
        EXPECT_EQ(rec[1].raw, "4");
        EXPECT_EQ(rec[2].raw, "4");
        EXPECT_EQ(rec[3].raw, "100");
        // 21 times 6 items. Their values are not looked at here; reading them keeps the position
        // right for what follows.
        for (int k = 0; k <= 20; ++k)
            for (int li = 0; li < 6; ++li) number();
        EXPECT_EQ(number(), "0");  // no line records
        for (int c = 0; c < 16; ++c) EXPECT_EQ(number(), "64");
        for (int l = 0; l <= 15; ++l) text();

        std::vector<std::tuple<int, int, int, int>> cells;  // line, column, row, code
        // The cells have no count in front of them: they are all the lines that are left.
        while (at < lines.size()) {
            const QList<Item> c = next();
            ASSERT_EQ(c.size(), 9) << lines[at - 1].toStdString();
            EXPECT_TRUE(c[6].quoted);
            cells.emplace_back(c[5].raw.toInt(), c[0].raw.toInt(), c[1].raw.toInt(), c[4].raw.toInt());
        }
        const std::vector<std::tuple<int, int, int, int>> want = {
            {0, 2, 5, 19}, {0, 56, 23, 2}, {3, 5, -3, 100}, {3, 5, 35, 4}, {3, 40, 23, -1}};
        EXPECT_EQ(cells, want);
    }
}

// ---------------------------------------------------------------------------
// Damaged and hostile input.

TEST_F(ScoreFileTest, UnreadableOrForeignFilesChangeNothing) {
    // A fixed seed gives the same garbage in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    QByteArray garbage(4096, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    garbage[0] = '\x89';  // not a quote, so the first item is no version
    struct Case {
        const char* name;
        QByteArray bytes;
        LoadResult want;
    };
    const Case cases[] = {
        {"empty", QByteArray(), LoadResult::Failed},
        {"binary garbage", garbage, LoadResult::UnknownVersion},
        {"later version", QByteArray("\"jianpu#5.0\"\r\n\"t\",\"c\",\"i\"\r\n"), LoadResult::UnknownVersion},
        {"other program's list", QByteArray("\"recent\",\"a.mjp\"\r\n"), LoadResult::UnknownVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshScore();
        model().WorkTitle = QStringLiteral("kept");
        // A cell and a title of the score that is open show whether a load that fails leaves them
        // alone.
        model().ScoreGrid(9, 23, 1).Code = -1;
        model().Settings[S::FirstVisibleRow] = 12;
        const QByteArray before = dumpModel();
        EXPECT_EQ(load(c.bytes), c.want);
        EXPECT_EQ(setting(S::FirstVisibleRow), 0);
        // The view goes back to the top even when the load fails. The old value is put back here,
        // so that the rest of the dump can be compared as a whole.
        model().Settings[S::FirstVisibleRow] = 12;
        EXPECT_EQ(dumpModel().toStdString(), before.toStdString());
    }
    freshScore();
    EXPECT_EQ(LoadMus(path(QStringLiteral("no such file.mjp"))), LoadResult::Failed);
    // A folder can be named but not read as a file, and must give the same result as a missing
    // one.
    EXPECT_EQ(LoadMus(dir_.path()), LoadResult::Failed);
}

TEST_F(ScoreFileTest, ValuesOutsideTheirStructureEndTheReadingAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        void (*edit)(Source&);
        // False for the cases that stop before or at the tempo, which then is still the 100 of the
        // new score. In the two LastLine cases the tempo of 88 is kept, though the item that ends
        // the reading stands in the same line of the file.
        bool tempoRead;    // the header was read at least up to the tempo
        int cellsKept;     // of the three good cells before the bad one
    };
    // The bad values for counts and places cannot be corrected by taking the nearest valid one,
    // because the position of everything after them depends on them or their target does not
    // exist. So the reading ends there.
    const Case cases[] = {
        {"VoiceCount 0", [](Source& s) { s.voices = "0"; }, false, 0},
        {"VoiceCount 17", [](Source& s) { s.voices = "17"; }, false, 0},
        {"VoiceCount 1.5", [](Source& s) { s.voices = "1.5"; }, false, 0},
        {"VoiceCount not a number", [](Source& s) { s.voices = "two"; }, false, 0},
        {"LastLine 5000", [](Source& s) { s.lastLine = "5000"; }, true, 0},
        {"LastLine -1", [](Source& s) { s.lastLine = "-1"; }, true, 0},
        {"tempo beyond a double", [](Source& s) { s.tempo = "1e999"; }, false, 0},
        {"title longer than a score's text", [](Source& s) { s.title = QString(kMaxScoreStringBytes + 1, u'x'); },
         false, 0},
        {"marker count huge", [](Source& s) { s.markerCount = "100000000"; }, true, 0},
        {"marker count past the records", [](Source& s) { s.markerCount = "5001"; }, true, 0},
        {"marker number 9999", [](Source& s) { s.markers.push_back({9999, 1, 4, 4, 90, 0, 0}); }, true, 0},
        {"line record past the records", [](Source& s) { s.lineRecords.push_back({2001, 1, 0, 0, 0, 0, 0, 0, 0}); },
         true, 0},
        {"line record count huge", [](Source& s) { s.lineRecordCount = "2147483647"; }, true, 0},
        {"cell column 80", [](Source& s) { s.cells.push_back({80, 23, 0, 0, -1, 0, {}, 0, 0}); }, true, 3},
        {"cell column 60", [](Source& s) { s.cells.push_back({60, 23, 0, 0, -1, 0, {}, 0, 0}); }, true, 3},
        {"cell column -1", [](Source& s) { s.cells.push_back({-1, 23, 0, 0, -1, 0, {}, 0, 0}); }, true, 3},
        {"cell row 38", [](Source& s) { s.cells.push_back({5, 38, 0, 0, 3, 0, {}, 0, 0}); }, true, 3},
        {"cell row -5", [](Source& s) { s.cells.push_back({5, -5, 0, 0, 3, 0, {}, 0, 0}); }, true, 3},
        {"cell line past the grid", [](Source& s) { s.cells.push_back({5, 23, 0, 0, -1, 100, {}, 0, 0}); }, true, 3},
        {"cell line before the grid", [](Source& s) { s.cells.push_back({5, 23, 0, 0, -1, -16, {}, 0, 0}); }, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshScore();
        Source s = plainSource(Ver::V40, 1, 15);
        s.title = QStringLiteral("標題");
        s.tempo = "88";
        s.lineTexts[3] = QStringLiteral("歌");
        s.markers.push_back({12, 1, 3, 4, 90, 0, 700});
        s.lineRecords.push_back({2, 1, 0, 0, 0, 0, 0, 30, 0});
        // Three good cells on two lines come first, so a bad one behind them must leave exactly
        // three.
        s.cells = {{3, 23, 1, 1, -1, 0, {}, 0, 0}, {4, 23, 2, 2, -1, 0, {}, 0, 0}, {5, 23, 3, 3, -1, 1, {}, 0, 0}};
        // The order of these steps counts: the edit may add a bad cell behind the good ones, and
        // the cell pushed after it would show a reader that only skips the bad record.
        c.edit(s);
        s.cells.push_back({6, 23, 9, 9, -1, 0, {}, 0, 0});  // after the bad record: never read
        ASSERT_EQ(load(s.bytes()), LoadResult::Partial);

        Model& m = model();
        if (c.tempoRead) EXPECT_EQ(m.WorkTitle, QStringLiteral("標題"));
        EXPECT_EQ(setting(S::VoiceCount), 1);
        // Neither 5000 nor -1 may reach the setting; it keeps the 15 of the new score.
        EXPECT_EQ(setting(S::LastLine), 15);
        EXPECT_EQ(setting(S::Tempo), c.tempoRead ? 88 : 100);
        EXPECT_EQ(storedCells().size(), static_cast<size_t>(c.cellsKept));
        EXPECT_EQ(m.ScoreGrid.get(6, 23, 0).Code, 0);
        if (c.cellsKept) {
            EXPECT_EQ(m.lineText(3), QStringLiteral("歌"));
            EXPECT_EQ(m.SettingsMarkers[12].Tempo(), 90);
            EXPECT_EQ(m.LineSettings[2].OwnSettings, 1);
        }
        // Nothing was brought into range, so nothing is said about it.
        EXPECT_TRUE(prompts_->shown().empty());
    }
}

// Cells anywhere in the grid and line records of any line are kept, and the
// score grows to hold them, so that a save writes them back.
TEST_F(ScoreFileTest, CellsAndLineRecordsInsideTheGridAreKeptWhereverTheyLie) {
    Source s = plainSource(Ver::V40, 1, 15);
    s.lineRecords = {{20, 1, 0, 0, 0, 0, 0, 45, 0}};
    // Three cells of this list are left out: the one on the counter row, the aux of 256 and the
    // code of 40000. Each costs only itself, and the good cell behind them shows that the reading
    // goes on.
    s.cells = {{1, 35, 0, 0, CellCode::SystemStartBar, 0, {}, 0, 0},  // the start-of-system bar's column: moved up
               {57, 23, 4, 4, -1, 2, {}, 0, 0},                       // past the last music column
               {10, 35, 0, 0, 4, 3, {}, 0, 0},                        // a bar line
               {11, 35, 0, 0, -1, 3, {}, 0, 0},                       // a note on the bar row: moved up
               {12, 23, 1, 1, -1, 40, {}, 0, 0},                      // past LastLine, inside the grid
               {13, 36, 0, 0, 7, 4, {}, 0, 0},                        // a fill counter: never stored by a file
               {14, 23, 256, 0, -1, 4, {}, 0, 0},                     // Aux beyond a byte: this cell only
               {15, 23, 0, 0, 40000, 4, {}, 0, 0},                    // a code beyond 16 bits: this cell only
               {16, 23, 5, 5, -1, 5, {}, 0, 0}};
    ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
    const Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    EXPECT_EQ(g.code(1, 34, 0), CellCode::SystemStartBar);
    EXPECT_EQ(g.code(57, 23, 2), -1);
    EXPECT_EQ(g.code(10, 35, 3), 4);
    EXPECT_EQ(g.code(11, 34, 3), -1);
    EXPECT_EQ(g.code(12, 23, 40), -1);
    EXPECT_EQ(g.code(13, 36, 4), 0);
    EXPECT_EQ(g.code(14, 23, 4), 0);
    EXPECT_EQ(g.code(15, 23, 4), 0);
    EXPECT_EQ(g.code(16, 23, 5), -1);
    EXPECT_EQ(m.LineSettings[20].ExtraSpacing, 45);
    // The score grows by 16 lines at a time until it holds line 40.
    EXPECT_EQ(setting(S::LastLine), 47);
    EXPECT_EQ(m.ScrollBarMax, 48);
    ASSERT_EQ(prompts_->shown().size(), 1u);
    // Three adjustments, told in a single message: one for each of the cells that were left out.
    EXPECT_EQ(prompts_->shown()[0].text, valuesAdjustedMessage(3));

    // The cells inside the saved columns and the line record come back from a save.
    const QByteArray saved = scoreFileBytes();
    freshScore();
    ASSERT_EQ(loadScoreBytes(saved), LoadResult::Loaded);
    EXPECT_EQ(model().ScoreGrid.code(12, 23, 40), -1);
    EXPECT_EQ(model().ScoreGrid.code(11, 34, 3), -1);
    EXPECT_EQ(model().LineSettings[20].ExtraSpacing, 45);
    EXPECT_EQ(scoreFileBytes(), saved);
}

// A number beyond what its target holds is brought to the nearest value it can
// hold, once, before it is stored: the score then saves to a file that reads
// back whole and gives the same values.
TEST_F(ScoreFileTest, ValuesBeyondTheirRangeAreClampedOnceAndSurviveASave) {
    struct Case {
        const char* name;
        void (*edit)(Source&);
        void (*check)(const Model&);
    };
    // The bound 16777216 is 2 to the power 24: up to there a float holds every whole number
    // exactly, so a clamped value is written and read without a change. Others have narrower
    // bounds, such as -10 to 10 for the octave register, 400 for a font size and 10000 for the
    // indent.
    const Case cases[] = {
        {"StaffGroup 3e9",
         [](Source& s) { s.parts[0].staffGroup = "3e9"; },
         [](const Model& m) { EXPECT_EQ(m.Settings[S::StaffGroup(0)], 16777216.0f); }},
        {"tempo 1e39", [](Source& s) { s.tempo = "1e39"; },
         [](const Model& m) { EXPECT_EQ(m.Settings[S::Tempo], 16777216.0f); }},
        {"octave register INT_MIN", [](Source& s) { s.octave = "-2147483648"; },
         [](const Model& m) { EXPECT_EQ(m.Settings[S::OctaveRegister], -10.0f); }},
        {"marker octave and drum flag 2147483647",
         [](Source& s) {
             s.markers[0].octave = 2147483647;
             // The largest list value is base + 150 + 20, so with this base all of them still fit
             // in an int, and yet they are far beyond what a record accepts.
             s.markers[0].base = 2147483647 - 200;
         },
         [](const Model& m) {
             // The accessors of a record return references that can be written to, so a const
             // record does not offer them. The cast is used for reading alone.
             auto& r = const_cast<Model&>(m).SettingsMarkers[0];
             EXPECT_EQ(r.OctaveRegister(), 10);
             EXPECT_EQ(r.DrumFlags(0), 16777216);
         }},
        {"line record spacing and band at 2^31",
         [](Source& s) { s.lineRecords = {{3, 1, 0, 0, 0, 2147483647, 0, -2147483647 - 1, 0}}; },
         [](const Model& m) {
             EXPECT_EQ(m.LineSettings[3].ExtraSpacing, -100000);
             // The band value from the file does not last: the spacing is clamped to -100000 and
             // the height made from it is -100000 + 1440 = -98560.
             EXPECT_EQ(m.LineSettings[3].BandHeight, -100000 + 1440);  // derived again from the spacing
         }},
        {"first-row indent 2^31", [](Source& s) { s.indent = "2147483648"; },
         [](const Model& m) { EXPECT_EQ(m.FirstRowIndent, 10000); }},
        {"font size 1e6", [](Source& s) { s.fonts[2].size = 1000000; },
         [](const Model& m) { EXPECT_EQ(m.FontTable[2].size, 400); }},
        {"page setup -1e30", [](Source& s) { s.pageSetup[5] = "-1e30"; },
         [](const Model& m) { EXPECT_EQ(m.Settings[S::PageSetup(5)], -16777216.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshScore();
        setPrompts(prompts_ = std::make_shared<ScriptedPrompts>());
        Source s = plainSource(Ver::V40, 1, 15);
        c.edit(s);
        s.cells = {{3, 23, 1, 1, -1, 0, {}, 0, 0}};
        ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
        c.check(model());
        EXPECT_EQ(model().ScoreGrid.code(3, 23, 0), -1);
        ASSERT_EQ(prompts_->shown().size(), 1u);
        // One case adjusts many values and the others fewer, so the number in the message differs.
        // Only its beginning is compared.
        EXPECT_EQ(prompts_->shown()[0].text.left(6), valuesAdjustedMessage(1).left(6));

        const QByteArray saved = scoreFileBytes();
        freshScore();
        // A new object, as the old one still holds the message of the first load and the check
        // below wants none.
        setPrompts(prompts_ = std::make_shared<ScriptedPrompts>());
        ASSERT_EQ(loadScoreBytes(saved), LoadResult::Loaded);
        c.check(model());
        EXPECT_TRUE(prompts_->shown().empty()) << "a resaved file reads back without adjustments";
        EXPECT_EQ(scoreFileBytes(), saved);
    }
}

TEST_F(ScoreFileTest, FileCutAtAnyByteKeepsWhatCameBeforeTheCut) {
    Source s = plainSource(Ver::V40, 1, 3);
    s.title = QStringLiteral("斷");
    s.copyright = QStringLiteral("c");
    s.info = QStringLiteral("i");
    s.tempo = "120";
    s.beats = "3";
    s.imported = "1";
    s.lineRecords = {{1, 1, 0, 0, 0, 0, 0, 45, 0}};
    s.lineTexts = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QString()};
    // Single-digit last items: a cut can never leave a shorter but valid number behind.
    s.cells = {{3, 23, 12, 4, -1, 0, QStringLiteral("圆滑头"), 2, 1},
               {9, 35, 0, 0, 4, 1, {}, 0, 0},
               {12, -3, 255, 255, 90, 3, QStringLiteral("詞,~宋体~false~false~"), 0, 0}};
    const QByteArray head = s.head();
    const QByteArray body = s.body();
    ASSERT_TRUE(body.endsWith("\"\"\r\n"));
    // The last line text is empty, so the body ends with two quotes and a line end, which are four
    // bytes. This is the place of the opening quote. A file that still has this quote has begun
    // the last text, and an open text at the end of the file is taken as complete.
    const qsizetype lastTextOpen = body.size() - 4;
    std::vector<std::pair<qsizetype, qsizetype>> cellSpans;  // [start, end of the last item)
    QByteArray file = body;
    for (const CellRec& c : s.cells) {
        const QByteArray l = Source::cellLine(c, s.ver);
        // Two bytes less for the line end: a record is whole as soon as its last item is there.
        cellSpans.emplace_back(file.size(), file.size() + l.size() - 2);
        file += l;
    }

    // What a cut right after the header leaves: a new score with the header values.
    freshScore();
    // Built without the reader, as the expected result of a cut behind the header. Voices, octave
    // and beat unit of the fixture are those of a new score, so they need no line here.
    Model& ref = model();
    ref.WorkTitle = s.title;
    ref.CopyrightText = s.copyright;
    ref.AdditionalInfo = s.info;
    ref.Settings[S::LastLine] = 3;
    ref.Settings[S::Tempo] = 120;
    ref.Settings[S::BeatsPerBar] = 3;
    ref.ImportedFromMidi = 1;
    const QByteArray afterHeader = dumpModel();

    // Runs up to and including the full size, so the uncut file is one of the cases.
    for (qsizetype len = 0; len <= file.size(); ++len) {
        SCOPED_TRACE(testing::Message() << "cut at " << len << " of " << file.size());
        freshScore();
        const LoadResult got = loadScoreBytes(file.left(len));

        // The version item with its quotes has 12 bytes. Up to 10 of them, its last digit is
        // missing and the version is unknown; from 12 on the rest is what is cut. With 11 only the
        // closing quote is missing, and for that length the test asks no more than that the result
        // is not Loaded.
        std::optional<LoadResult> want;
        size_t cellsWhole = 0;
        if (len == 0) want = LoadResult::Failed;
        else if (len <= 10) want = LoadResult::UnknownVersion;  // the version item itself is cut
        else if (len >= 12 && len <= lastTextOpen) want = LoadResult::Partial;
        else if (len > lastTextOpen) {
            want = LoadResult::Loaded;
            for (const auto& [start, end] : cellSpans) {
                // Strictly inside a record the cut is an error. Exactly at its start the file just
                // has one record less, and from its last item on nothing is lost but the line end,
                // so both of these count as loaded.
                if (len > start && len < end) want = LoadResult::Partial;
                if (len >= end) ++cellsWhole;
            }
        }
        if (want) ASSERT_EQ(got, *want);
        else ASSERT_NE(got, LoadResult::Loaded);

        if (len >= head.size()) {
            EXPECT_EQ(model().WorkTitle, s.title);
            EXPECT_EQ(setting(S::Tempo), 120);
            EXPECT_EQ(setting(S::BeatsPerBar), 3);
            EXPECT_EQ(setting(S::LastLine), 3);
            EXPECT_EQ(model().ImportedFromMidi, 1);
        }
        if (len == head.size()) EXPECT_EQ(dumpModel().toStdString(), afterHeader.toStdString());
        if (len > lastTextOpen) {
            EXPECT_EQ(model().lineText(2), QStringLiteral("三"));
            EXPECT_EQ(model().LineSettings[1].ExtraSpacing, 45);
            // Counts the whole records alone: nothing of the record that was cut may be stored.
            EXPECT_EQ(storedCells().size(), cellsWhole);
        }
    }
}

// Whatever a damaged file leaves in the model, saving it gives a file that
// reads back whole and saves to the same bytes.
TEST_F(ScoreFileTest, DamagedFilesNeverLeaveAScoreThatCannotBeSavedAndRead) {
    // One seed each for 4.0, 2.0 and 3.0, so the damage also meets the new layout of wide scores
    // and the conversion of codes.
    std::vector<QByteArray> seeds;
    {
        Source s = plainSource(Ver::V40, 2, 15);
        s.title = QStringLiteral("種子");
        s.lineRecords = {{4, 1, 0, 0, 0, 0, 0, 10, 0}};
        s.cells = {{3, 23, 1, 1, -1, 0, QStringLiteral("圆滑头"), 0, 1}, {7, 35, 0, 0, 4, 1, {}, 0, 0},
                   {8, 12, 14, 0, 90, 2, QStringLiteral("字~宋体~false~false~"), 0, 0}};
        seeds.push_back(s.bytes());
    }
    {
        Source s = plainSource(Ver::V20, 1, 31);
        for (int l = 0; l <= 31; l += 3) s.cells.push_back({3 + l * 2, 23, l, 1, -1, l, {}, 0, 0});
        s.cells.push_back({2, 5, 0, 3, 19, 0, {}, 0, 0});
        seeds.push_back(s.bytes());
    }
    {
        Source s = plainSource(Ver::V30, 1, 15);
        s.cells = {{3, 23, 1, 1, 151, 0, QStringLiteral("x"), 0, 0}};
        seeds.push_back(s.bytes());
    }
    // The seed is fixed, so the round number in the trace is enough to find a failing input again.
    std::mt19937 rng(20240601);
    const char alphabet[] = "0123456789-.,\"\r\n e+9";
    for (const QByteArray& seed : seeds) {
        for (int round = 0; round < 100; ++round) {
            QByteArray bytes = seed;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = static_cast<qsizetype>(rng() % static_cast<unsigned>(bytes.size()));
                // Three times out of four the byte comes from characters that have a meaning in
                // the format, which gives files that are damaged but still read for a good way.
                // The size less one leaves out the zero at the end of the array.
                const char ch = rng() % 4 == 0 ? static_cast<char>(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
                switch (rng() % 3) {
                    case 0: bytes[at] = ch; break;
                    case 1: bytes.insert(at, ch); break;
                    default: bytes.remove(at, 1 + static_cast<qsizetype>(rng() % 8)); break;
                }
                // The next edit takes the remainder by the size, which must not be 0.
                if (bytes.isEmpty()) bytes = "\"";
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ": " << bytes.left(200).toStdString());
            freshScore();
            const LoadResult r = loadScoreBytes(bytes);
            // With these results the loader has taken nothing from the bytes, so there is no
            // damaged score to save.
            if (r == LoadResult::UnknownVersion || r == LoadResult::Failed) continue;
            // One more round is allowed to settle: a damaged file can leave settings
            // record 0 without settings of its own, which a file does not carry and
            // a new score puts back.
            const QByteArray saved = scoreFileBytes();
            freshScore();
            ASSERT_EQ(loadScoreBytes(saved), LoadResult::Loaded);
            const QByteArray again = scoreFileBytes();
            freshScore();
            ASSERT_EQ(loadScoreBytes(again), LoadResult::Loaded);
            // The second and the third file are compared, not the first and the second.
            ASSERT_EQ(scoreFileBytes(), again);
        }
    }
}

// ---------------------------------------------------------------------------
// Failed writes.

TEST_F(ScoreFileTest, FailedSaveTellsTheUserAndLeavesTheOldFile) {
    model().WorkTitle = QStringLiteral("新的");
    const QString existingDir = path(QStringLiteral("a folder.mjp"));
    ASSERT_TRUE(QDir().mkpath(existingDir));
    // The file inside shows that a failed save does not clear away the folder that bears the name
    // of the target.
    writeFile(QStringLiteral("a folder.mjp/inside.txt"), "keep");
    const QString targets[] = {path(QStringLiteral("no such folder/score.mjp")), existingDir};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Renewed for each target, so that exactly one message is expected each time.
        setPrompts(prompts_ = std::make_shared<ScriptedPrompts>());
        EXPECT_FALSE(SaveMus(target));
        ASSERT_EQ(prompts_->shown().size(), 1u);
        // The cause, not the read-only advice.
        EXPECT_EQ(prompts_->shown()[0].text, saveProblemMessage(target, QString()));
        EXPECT_NE(prompts_->shown()[0].text, model().MessageTable[Msg::SaveFailed]);
        EXPECT_EQ(prompts_->shown()[0].title, applicationTitle());
        EXPECT_EQ(prompts_->shown()[0].buttons, PromptButtons::Ok);
    }
    // The save must not create the missing folder on its own.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no such folder"))));
    EXPECT_EQ(readBack(path(QStringLiteral("a folder.mjp/inside.txt"))), "keep");

    // A write that runs out of room half-way (the file-size limit binds root too).
    const QString target = writeFile(QStringLiteral("old.mjp"), "old contents");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error instead, and that is the failure the save has to handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights. A new score takes more than 512 bytes, so the write starts and then
    // fails.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    setPrompts(prompts_ = std::make_shared<ScriptedPrompts>());
    const bool ok = SaveMus(target);
    // The limit and the signal handler belong to the whole process. They are put back before any
    // check, because a check that wrote a file, or a test that came later, would run into them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(prompts_->shown().size(), 1u);
    EXPECT_EQ(readBack(target), "old contents");
    // The folder may hold just the old file: the new content must not be left under another name
    // either.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.mjp")}) << "a temporary file was left";
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// ---------------------------------------------------------------------------
// Old files read as the current version would read them.

// The main window's scroll bar as the reader drives it.
struct ScrollBarProbe : ModelServices {
    // No load sets these values, so a -1 in a check means that the program did not report its
    // scroll bar at all.
    int value = -1, maximum = -1;
    void scrollBarChanged(int v, int max) override {
        value = v;
        maximum = max;
    }
};

// Compares two dumps without the lines that are known to differ. It works on its own copy of the
// dump.
QByteArray withoutLinesStartingWith(QByteArray dump, std::initializer_list<const char*> prefixes) {
    QList<QByteArray> lines = dump.split('\n');
    lines.removeIf([&](const QByteArray& l) {
        for (const char* p : prefixes)
            if (l.startsWith(p)) return true;
        return false;
    });
    return lines.join('\n');
}

TEST_F(ScoreFileTest, AnOldScoreResavedReadsBackAsTheSameModelAndTheScrollBarReachesItsEnd) {
    for (const int voices : {1, 2, 3}) {
        SCOPED_TRACE(voices);
        auto probe = std::make_shared<ScrollBarProbe>();
        // Set before the load, because the probe hears the scroll bar only while it is installed.
        // The services are global too and are taken out again at the end of each round.
        setServices(probe);
        freshScore();
        // The 48 lines can be divided by 1, 2 and 3, so the last system is complete for each
        // number of voices.
        Source s = plainSource(Ver::V20, voices, 47);
        for (int l = 0; l <= 47; l += 5) s.cells.push_back({3 + l, 23, l, 1, CellCode::Note, l, {}, 0, 0});
        // Column 70 on the last line exists in the wide layout alone, so the end of the score has
        // to be laid out anew and the length is not simply that of the file.
        s.cells.push_back({70, 23, 0, 2, CellCode::Note, 47, {}, 0, 0});
        ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
        const int lastLine = setting(S::LastLine);
        EXPECT_EQ(probe->maximum, lastLine + 1) << "the scroll bar follows the re-laid length";
        EXPECT_EQ(probe->value, 0);
        EXPECT_EQ(model().ScrollBarMax, lastLine + 1);
        // The file has no line records, so the rows of the first system must come from the loading
        // itself.
        for (int l = 0; l < voices; ++l) {
            EXPECT_EQ(model().LineSettings[l].SystemRowCount, voices);
            EXPECT_EQ(model().LineSettings[l].SystemRowIndex, l);
        }
        // A file of version 2.0 names no picture; one of 4.0 always does.
        const QByteArray old = withoutLinesStartingWith(dumpModel(), {"GridLines ", "ScorePicture "});

        const QString resaved = path(QStringLiteral("resaved.mjp"));
        ASSERT_TRUE(SaveMus(resaved));
        freshScore();
        ASSERT_EQ(LoadMus(resaved), LoadResult::Loaded);
        EXPECT_EQ(withoutLinesStartingWith(dumpModel(), {"GridLines ", "ScorePicture "}).toStdString(),
                  old.toStdString());
        // The second load reads the length from the file without a new layout, and must report the
        // same end.
        EXPECT_EQ(probe->maximum, lastLine + 1);
        setServices(nullptr);
    }
}

TEST_F(ScoreFileTest, AScoresPictureIsShownOnlyFromAPictureFileAndNeverBecomesTheWindowsChoice) {
    // Notes the paths that the program asks to be shown and loads nothing.
    struct PictureProbe : ModelServices {
        QStringList loaded;
        void loadBackgroundPicture(const QString& p) override { loaded << p; }
    };
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString good = path(QStringLiteral("good.png"));
    ASSERT_TRUE(img.save(good));
    const QString text = writeFile(QStringLiteral("not a picture.png"), "text");
    const QString pipe = path(QStringLiteral("pipe.png"));
    // Like /dev/zero in the list below, this is a name that exists but must not be read: opening a
    // pipe without a writer waits, and the device never comes to an end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString picture;
        bool shown;
    } cases[] = {{good, true}, {text, false}, {pipe, false}, {dir_.path(), false}, {QStringLiteral("/dev/zero"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        auto probe = std::make_shared<PictureProbe>();
        setServices(probe);
        freshScore();
        // Set after freshScore(), which would clear it, and before the load, which must leave it
        // alone.
        model().BackgroundPicture = QStringLiteral("/chosen/by the user.bmp");
        Source s = plainSource(Ver::V40);
        s.picture = q(c.picture);
        ASSERT_EQ(load(s.bytes()), LoadResult::Loaded);
        EXPECT_EQ(probe->loaded, c.shown ? QStringList{c.picture} : QStringList{});
        // The name is kept in the score whether or not the picture could be shown, so that a save
        // does not lose it.
        EXPECT_EQ(model().ScorePicture, std::optional<QString>(c.picture));
        EXPECT_EQ(model().BackgroundPicture, std::optional<QString>(QStringLiteral("/chosen/by the user.bmp")));
        // The settings file keeps the user's own choice.
        EXPECT_FALSE(settingsFileBytes(0).contains(gb(c.picture)));
        // The score keeps its own.
        EXPECT_TRUE(scoreFileBytes().contains(q(c.picture)));
        setServices(nullptr);
    }
}

TEST_F(ScoreFileTest, FilesBeyondTheSizeBoundAndPathsThatAreNoFilesAreRefused) {
    const QString big = path(QStringLiteral("big.mjp"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is a valid score, so the size is the only ground for the refusal.
        f.write(plainSource(Ver::V40).bytes());
        // One byte over the bound, the smallest size that has to be refused.
        ASSERT_TRUE(f.resize(kMaxScoreFileBytes + 1));  // sparse: costs no disk
    }
    const QString pipe = path(QStringLiteral("pipe.mjp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& p : {big, pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(p.toStdString());
        freshScore();
        model().WorkTitle = QStringLiteral("kept");
        EXPECT_EQ(LoadMus(p), LoadResult::Failed);
        // The refusal comes before anything of the open score is cleared.
        EXPECT_EQ(model().WorkTitle, QStringLiteral("kept"));
    }
}

}  // namespace
}  // namespace lumi

namespace lumi {
namespace {

// Saving onto a pipe, a device or a folder: asked about like any existing
// name, never waited on, then refused with a message that says why.
TEST_F(ScoreFileTest, SaveAsOntoWhatIsNoRegularFileNeverBlocksAndIsRefused) {
    const QString pipe = path(QStringLiteral("pipe.mjp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir(dir_.path()).mkdir(QStringLiteral("folder.mjp"));
    for (const QString& target : {pipe, path(QStringLiteral("folder.mjp")), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(target.toStdString());
        auto files = std::make_shared<ScriptedDialogs>();
        // The scripted dialog answers with this target, so no window opens. The dialogs are global
        // like the prompts.
        files->scriptSave(target);
        setDialogs(files);
        setPrompts(prompts_ = std::make_shared<ScriptedPrompts>());
        // The answer is laid down before the question comes. It agrees to the overwriting, so the
        // refusal that follows comes from the save and not from the user.
        prompts_->script(PromptAnswer::Yes);
        const auto chosen = chooseSaveTarget(QStringLiteral("存"), QStringLiteral("music Files (*.mjp)|*.mjp"),
                                             QStringLiteral("example.mjp"), PromptIcon::Warning);
        ASSERT_EQ(chosen, std::optional<QString>(target));
        ASSERT_EQ(prompts_->shown().size(), 1u);
        EXPECT_EQ(prompts_->shown()[0].text, model().MessageTable[Msg::OverwriteQuestion]);
        QString why;
        EXPECT_FALSE(SaveMus(*chosen, &why));
        // The reason goes to the caller and is also part of the message on the screen, which is
        // built from the same text below.
        EXPECT_FALSE(why.isEmpty());
        // The second prompt is the failure; the first is still the question about overwriting.
        ASSERT_EQ(prompts_->shown().size(), 2u);
        EXPECT_EQ(prompts_->shown()[1].text, saveProblemMessage(target, why));
        EXPECT_TRUE(prompts_->shown()[1].text.startsWith(QStringLiteral("保存文件失敗,這個名稱不是一個普通文件")));
        EXPECT_FALSE(QFileInfo(target).isFile());
    }
    // TearDown() renews the prompts but not the dialogs, so the test does that itself.
    setDialogs(std::make_shared<ScriptedDialogs>());
}

}  // namespace
}  // namespace lumi
