/*
 * Runs the routines that draw part names, credits, head marks and guide lines, and checks the text
 * log a recording surface keeps of their prints, lines and blits. A drawing test starts a window
 * with startScore or startDrawing, changes the shared model, calls a drawing routine and then
 * filters the log. Expected positions come from the grid functions ColumnToX and LayerToY plus a
 * fixed offset, so what is tested is the offset from the grid. To print, a test sets OutputDevice
 * and PrintMode before the call and takes both back afterwards. Where marks must not touch or be
 * cut off, whole pictures are compared by their added ink instead of the log.
 */
#include <gtest/gtest.h>

#include "drawing_test_support.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "playback/gm_names.h"
#include "platform/vbnum.h"

using namespace lumi;

namespace {

// A text as the recording surface logs it.
QString logged(const QString& text) {
    // Characters outside 0x20 to 0x7E become \x and their hex code in lower case without padding:
    // U+7B1B is logged as \x7b1b. Expected texts must go through the same change or no Chinese
    // name would ever match.
    QString shown;
    for (QChar c : text) shown += c.unicode() < 0x20 || c.unicode() > 0x7E ? QStringLiteral("\\x%1").arg(c.unicode(), 0, 16) : QString(c);
    return shown;
}

// Matches the whole printed text, because the closing quote and the blank after it belong to the
// prefix: " 3" does not find " 35". An empty text finds only a print of an empty string.
QStringList printsOf(const QStringList& log, const QString& text) {
    QStringList out;
    for (const QString& l : log)
        if (l.startsWith(QStringLiteral("print \"%1\" ").arg(logged(text)))) out << l;
    return out;
}

// Lines, blits and boxes are dropped and the order of the prints is kept, so a check by index also
// checks the drawing order.
QStringList printsOnly(const QStringList& log) {
    QStringList out;
    for (const QString& l : log)
        if (l.startsWith(QStringLiteral("print "))) out << l;
    return out;
}

// The blanks at both ends make contains() match whole numbers: y 30 is not found in 305. The
// numbers take Qt's default format for doubles, which the log has to share.
QString at(double x, double y) { return QStringLiteral(" at %1 %2 ").arg(x).arg(y); }

// A score of the given number of parts, its maps built as the repaint builds them.
RecordingSurface& startScore(int parts) {
    RecordingSurface& win = startDrawing();
    // The count has to be in Settings before BuildLineMaps, or the maps would describe the score
    // as it was before the call.
    model().Settings[S::VoiceCount] = static_cast<float>(parts);
    BuildLineMaps();
    return win;
}

// The part's instrument, in Settings and in the opening settings the repaint copies back.
void setPart(int part, int program, int drum) {
    Model& m = model();
    m.Settings[S::PartProgram(part)] = static_cast<float>(program);
    m.Settings[S::DrumFlag(part)] = static_cast<float>(drum);
    // Tests that go through Drawwn depend on this second copy: without it the copy-back would
    // overwrite the two values just set above.
    m.SettingsMarkers[0].PartPrograms(part) = program;
    m.SettingsMarkers[0].DrumFlags(part) = drum;
}

TEST(GmNames, ListsHoldEveryProgramAndKeyInOrder) {
    const QStringList programs = instrumentList(), keys = percussionList();
    // The sizes are asserted, not just expected, since the indexes below reach 127 and 46. Keys
    // run from 35 to 81, which makes 47 entries.
    ASSERT_EQ(programs.size(), 128);
    ASSERT_EQ(keys.size(), 47);
    EXPECT_EQ(programs[0], QStringLiteral("0-大鋼琴"));
    EXPECT_EQ(programs[52], QStringLiteral("52-人聲合唱'啊'"));
    EXPECT_EQ(programs[88], QStringLiteral("合成音色 1(新世紀)"));
    EXPECT_EQ(programs[95], QStringLiteral("合成音色 8"));
    EXPECT_EQ(programs[127], QStringLiteral("127-槍聲"));
    EXPECT_EQ(keys[0], QStringLiteral("35-Acoustic Bass Drum"));
    EXPECT_EQ(keys[46], QStringLiteral("81-Open Triangle"));
    // Every numbered entry carries its own number: nothing was dropped or swapped.
    for (int n = 0; n < 128; ++n) {
        // The eight entries 88 to 95 count from 1 by themselves and have no dash, so program 90
        // reads 3 and not 90.
        if (n >= 88 && n <= 95) {
            EXPECT_FALSE(programs[n].contains(QLatin1Char('-'))) << n;
            continue;
        }
        EXPECT_TRUE(programs[n].startsWith(QStringLiteral("%1-").arg(n))) << n;
    }
    // An index is the key less 35: index 0 starts with 35- and index 46 with 81-.
    for (int i = 0; i < 47; ++i) EXPECT_TRUE(keys[i].startsWith(QStringLiteral("%1-").arg(i + 35))) << i;
}

TEST(PartNames, NameOfTheProgramWithoutItsNumber) {
    struct Case {
        // The drum flag picks the list and with it the offset: 47 with the flag set is the
        // percussion entry at index 12, while 90 without it is the instrument entry at index 90.
        int program, drum;
        const char* label;
    };
    const Case cases[] = {
        {0, 0, "大鋼琴"},
        {90, 0, "合成音色 3"},              // listed without a number: the whole entry
        {35, 1, "Acoustic Bass Drum"},
        {47, 1, "Low-Mid Tom"},             // only the first dash separates the number
        {81, 1, "Open Triangle"},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startScore(3);
        Model& m = model();
        m.Settings[S::HideInstrumentNames] = 0;
        setPart(1, c.program, c.drum);
        打印音色(m.FirstColumn, m.LeftMargin, 1, 1);
        const QStringList prints = printsOnly(win.log());
        ASSERT_EQ(prints.size(), 1) << c.label;
        // The name starts one column to the right of the column passed in, 30 further on, and
        // hangs 90 below layer 11 of its display row. HeaderY moves it too.
        const double x = (m.FirstColumn + 1) * m.ColumnWidth + m.LeftMargin + 30;
        const double y = LayerToY(11, 1) + 90 + m.Settings[S::HeaderY];
        EXPECT_EQ(prints[0], QStringLiteral("print \"%1\"").arg(logged(QString::fromUtf8(c.label))) + at(x, y) +
                                 QStringLiteral("font %1 9").arg(m.TextFontName));
        // The name was printed in TextFontName, yet the window must end on Lxfont1, so the routine
        // has to select that font again before it returns.
        EXPECT_EQ(win.FontName, QStringLiteral("Lxfont1"));
    }
}

TEST(PartNames, ProgramOutsideTheListsDrawsNothingAndGoesOn) {
    // One step past both ends of the two ranges, 0 to 127 and 35 to 81, and one value far outside.
    // Key 34 would give index -1 and key 82 index 47, neither of which is in the list.
    const std::pair<int, int> cases[] = {{128, 0}, {-1, 0}, {34, 1}, {82, 1}, {1000000, 1}};
    for (auto [program, drum] : cases) {
        RecordingSurface& win = startScore(1);
        Model& m = model();
        m.Settings[S::HideInstrumentNames] = 0;
        setPart(0, program, drum);
        EXPECT_NO_THROW(打印音色(m.FirstColumn, m.LeftMargin, 0, 0)) << program;
        EXPECT_TRUE(printsOnly(win.log()).isEmpty()) << program;
        // Even when there is no name to draw, the routine must run to its end, where the font is
        // set.
        EXPECT_EQ(win.FontName, QStringLiteral("Lxfont1"));
    }
}

// The metre stacked at the column, with the positions the sign drawing expects.
void expectMetre(const QStringList& log, int column, int displayRow, const char* beats, const char* unit) {
    const Model& m = model();
    // HeaderX and HeaderY shift the three prints together. The dash sits at 235, with the beats
    // 145 above it and the unit 95 below.
    const double X = column * m.ColumnWidth + m.LeftMargin + m.Settings[S::HeaderX];
    const double Y = LayerToY(14, displayRow) + m.Settings[S::HeaderY];
    const QString font = QStringLiteral("font %1 12").arg(m.TextFontName);
    // The log passed in must hold prints only. A failed assertion leaves this helper but not the
    // test that called it, which carries on with its next line.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("print \"%1\"").arg(beats) + at(X - 40, Y + 90) + font);
    EXPECT_EQ(log[1], QStringLiteral("print \"%1\"").arg(logged(QStringLiteral("－"))) + at(X + 50, Y + 235) + font);
    EXPECT_EQ(log[2], QStringLiteral("print \"%1\"").arg(unit) + at(X - 40, Y + 330) + font);
}

TEST(PartNames, MetreChangeIsShownOnlyWhereItDiffersFromTheOpening) {
    RecordingSurface& win = startScore(1);
    Model& m = model();
    SettingsArray& s = m.Settings;
    // The opening is 4/4 and the current metre 3/4, so a difference in the beats alone is enough
    // to have the metre drawn, while the unit stays equal.
    s[S::MetreChangeSwitch] = 1;
    m.SettingsMarkers[0].BeatsPerBar() = 4;
    m.SettingsMarkers[0].BeatUnit() = 4;
    s[S::BeatsPerBar] = 3;
    s[S::BeatUnit] = 4;
    // Names switched off: the metre is drawn all the same.
    s[S::HideInstrumentNames] = 1;
    打印音色(20, m.LeftMargin, 2, 0);
    expectMetre(printsOnly(win.log()), 20, 2, " 3", " 4");

    struct Case {
        float beats, unit, switchValue, midOff;
    };
    // Each case takes away just one of the conditions under which 3/4 was drawn above; the last
    // does it through MidScoreMetreOff. Names stay switched off, so any print at all would be the
    // metre.
    const Case silent[] = {
        {4, 4, 1, 0},  // back to the opening metre
        {3, 4, 0, 0},  // the page setup's "do not show metre changes" is ticked
        {3, 4, 1, 1},
    };
    for (const Case& c : silent) {
        // The same window serves all three cases, and the prints of the first drawing would
        // otherwise still be in its log.
        win.clearLog();
        s[S::BeatsPerBar] = c.beats;
        s[S::BeatUnit] = c.unit;
        s[S::MetreChangeSwitch] = c.switchValue;
        s[S::MidScoreMetreOff] = c.midOff;
        打印音色(20, m.LeftMargin, 2, 0);
        EXPECT_TRUE(printsOnly(win.log()).isEmpty()) << c.beats << "/" << c.unit;
    }
}

TEST(PartNames, PrintedNameGoesToThePageOnlyAndTheMetreToBoth) {
    RecordingSurface& win = startScore(1);
    Model& m = model();
    SettingsArray& s = m.Settings;
    // The printer is a local surface with a log of its own, which lets the test tell what went to
    // paper from what went to the window.
    RecordingSurface printer(800, 600, /*printer=*/true);
    drawing().OutputDevice = &printer;
    m.PrintMode = 1;
    s[S::HideInstrumentNames] = 0;
    s[S::MetreChangeSwitch] = 1;
    s[S::BeatsPerBar] = 6;
    s[S::BeatUnit] = 8;
    setPart(0, 40, 0);
    打印音色(m.FirstColumn, m.LeftMargin, 0, 0);
    // OutputDevice points at the local printer, so it is set to null before that surface goes out
    // of scope.
    m.PrintMode = 0;
    drawing().OutputDevice = nullptr;
    EXPECT_TRUE(printsOf(win.log(), QStringLiteral("小提琴")).isEmpty());
    EXPECT_EQ(printsOf(printer.log(), QStringLiteral("小提琴")).size(), 1);
    // The helper wants exactly three prints on the window, which also proves that the name was not
    // printed there. On the printer the beats stand for the whole metre.
    expectMetre(printsOnly(win.log()), m.FirstColumn, 0, " 6", " 8");
    EXPECT_EQ(printsOf(printer.log(), QStringLiteral(" 6")).size(), 1);
    EXPECT_EQ(win.FontName, QStringLiteral("Lxfont1"));
}

TEST(CreditsLine, TitleIsTheFileNameWithoutFoldersAndExtension) {
    struct Case {
        const char* file;
        const char* title;
    };
    // Both kinds of slash end a folder, and the name stops at its first dot, not its last: a.b.mjp
    // gives a. An empty file name gives the text for a new score.
    const Case cases[] = {
        {"C:\\scores\\folk\\my song.mjp", "my song"},
        {"/home/user/scores/my song.mjp", "my song"},
        {"a.b.mjp", "a"},
        {"plain", "plain"},
        {"", "新曲(存盤取名)"},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startScore(1);
        Model& m = model();
        m.ScoreFileName = QString::fromUtf8(c.file);
        DrawCreditsLine();
        const QString title = QString::fromUtf8(c.title);
        const QStringList prints = printsOf(win.log(), title);
        ASSERT_EQ(prints.size(), 1) << c.file;
        // The font entry closes the log line, so endsWith fixes the size at exactly 20.
        EXPECT_TRUE(prints[0].endsWith(QStringLiteral("font %1 20").arg(m.TextFontName))) << prints[0].toStdString();
    }
    // Centred on the middle column at 85 twips per byte: the new-score text is 14 bytes.
    RecordingSurface& win = startScore(1);
    Model& m = model();
    // The two offsets differ in size and sign, so mixing them up would show: A moves the title
    // down by 300, B moves it left by 40.
    m.Settings[S::PageOffsetA] = 300;
    m.Settings[S::PageOffsetB] = -40;
    DrawCreditsLine();
    const QStringList prints = printsOf(win.log(), QStringLiteral("新曲(存盤取名)"));
    ASSERT_EQ(prints.size(), 1);
    // Six double-byte characters and two brackets make 14 bytes, and 170 * 14 / 2 is 1190, half
    // the width of the title. It therefore starts 1190 left of column 27, and the offset takes off
    // another 40.
    EXPECT_TRUE(prints[0].contains(at(ColumnToX(27, 17) - 170 * 14 / 2 - 40, m.TopOffset + 1120 + 300))) << prints[0].toStdString();
}

TEST(CreditsLine, PromptsAndPlaceholdersAreNotNames) {
    struct Case {
        const char* composer;
        const char* lyricist;
        bool composerShown, lyricistShown;
    };
    // A name counts as absent when it is empty, a single 0 or the prompt itself.
    const Case cases[] = {
        {"張三", "李四", true, true},
        {"作曲：", "作詞：", false, false},  // the entry dialog's prompts
        {"0", "作词：", false, false},      // the prompt in simplified script
        {"", "0", false, false},
    };
    for (const Case& c : cases) {
        RecordingSurface& win = startScore(1);
        Model& m = model();
        m.ComposerText = QString::fromUtf8(c.composer);
        m.LyricistText = QString::fromUtf8(c.lyricist);
        DrawCreditsLine();
        // Both names start nine columns before the column limit, the lyricist 250 above the
        // composer.
        const double x = ColumnToX(m.ColumnLimit - 9, 17);
        // For an empty name this looks for a print of an empty string, so the routine must skip
        // the print altogether and not just print nothing visible.
        const QStringList composer = printsOf(win.log(), m.ComposerText);
        const QStringList lyricist = printsOf(win.log(), m.LyricistText);
        EXPECT_EQ(composer.size(), c.composerShown ? 1 : 0) << c.composer;
        EXPECT_EQ(lyricist.size(), c.lyricistShown ? 1 : 0) << c.lyricist;
        if (c.composerShown) EXPECT_TRUE(composer[0].contains(at(x, m.TopOffset + 2000 + 195))) << composer[0].toStdString();
        if (c.lyricistShown) EXPECT_TRUE(lyricist[0].contains(at(x, m.TopOffset + 1750 + 195))) << lyricist[0].toStdString();
    }
}

TEST(CreditsLine, ScrolledWindowKeepsTheTitleWhileThePrintedFirstPageGetsAll) {
    RecordingSurface& win = startScore(3);
    Model& m = model();
    m.ComposerText = QStringLiteral("張三");
    m.LyricistText = QStringLiteral("李四");
    // Row 1 is still within the first system, which takes rows 0 to 2 for three parts. The window
    // has lost the two names by then, but the printer still gets title, composer and lyricist.
    m.Settings[S::FirstVisibleRow] = 1;
    RecordingSurface printer(800, 600, /*printer=*/true);
    drawing().OutputDevice = &printer;
    m.PrintMode = 1;
    DrawCreditsLine();
    m.PrintMode = 0;
    drawing().OutputDevice = nullptr;
    EXPECT_EQ(printsOnly(win.log()).size(), 1);  // the title
    EXPECT_EQ(printsOnly(printer.log()).size(), 3);
    EXPECT_EQ(printsOf(printer.log(), QStringLiteral("張三")).size(), 1);

    // A printed page further on carries none of them.
    win.clearLog();
    printer.clearLog();
    // Row 3 opens the second system, and from there the printer gets no credits. Only the
    // printer's log is checked this time.
    m.Settings[S::FirstVisibleRow] = 3;
    drawing().OutputDevice = &printer;
    m.PrintMode = 1;
    DrawCreditsLine();
    m.PrintMode = 0;
    drawing().OutputDevice = nullptr;
    EXPECT_TRUE(printsOnly(printer.log()).isEmpty());
}

TEST(ScoreMarks, HeadShowsMetreKeyAndTempoOnTheFirstRowOnly) {
    RecordingSurface& win = startScore(1);
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::BeatsPerBar] = 3;
    s[S::BeatUnit] = 4;
    m.SettingsMarkers[0].Tempo() = 96;
    // Called once for each of four display rows, as the checks below count how often a mark
    // appears over the whole run: metre and key once, tempo four times.
    for (int d = 0; d <= 3; ++d) DrawScoreMarks(d, m.DisplayLineMap[d]);
    const QStringList log = win.log();
    // The metre stands two columns right of the key, both measured from layer -2 of row 0. The
    // key's offset of 235 lies between the beats at 90 and the unit at 330.
    const double X = ColumnToX(m.FirstNoteColumn + 2, 17), Y = LayerToY(-2, 0) + 195;
    ASSERT_EQ(printsOf(log, QStringLiteral(" 3")).size(), 1);
    EXPECT_TRUE(printsOf(log, QStringLiteral(" 3"))[0].contains(at(X + 45, Y + 90)));
    EXPECT_TRUE(printsOf(log, QStringLiteral(" 4"))[0].contains(at(X + 45, Y + 330)));
    ASSERT_EQ(printsOf(log, QStringLiteral("1=C")).size(), 1);
    EXPECT_TRUE(printsOf(log, QStringLiteral("1=C"))[0].contains(at(ColumnToX(m.FirstNoteColumn, 17), Y + 235)));
    // The tempo is drawn on every call, always at the head of row 0.
    const double noteX = FractionalColumnToX(m.FirstNoteColumn + 0.8, 17);
    const QStringList tempo = printsOf(log, QStringLiteral(" 96"));
    ASSERT_EQ(tempo.size(), 4);
    for (const QString& t : tempo) EXPECT_TRUE(t.contains(at(noteX + 100, LayerToY(8, 0) + 195 + 15))) << t.toStdString();
    // A blit is recognised by its source corner in the glyph atlas, so the note is counted
    // wherever it lands on the window.
    const QRect note = drawing().GlyphAtlas[91];
    int blits = 0;
    for (const QString& l : log) blits += l.startsWith(QStringLiteral("blit %1 %2 ").arg(note.x()).arg(note.y()));
    EXPECT_EQ(blits, 4);

    // Scrolled by one row: nothing of the head.
    win.clearLog();
    s[S::FirstVisibleRow] = 1;
    for (int d = 1; d <= 4; ++d) DrawScoreMarks(d, m.DisplayLineMap[d]);
    EXPECT_TRUE(printsOnly(win.log()).isEmpty());
    // Stricter than the line before: no blit or line may be left either, so the tempo note has to
    // go together with its number.
    EXPECT_TRUE(win.log().isEmpty());
}

// The ink one page-setup switch adds to the repaint's picture.
QRect inkOfSwitch(Picture& pic, int setting) {
    SettingsArray& s = model().Settings;
    // Meant for switches that hide when they are 1. The two pictures differ in this setting alone,
    // and the old value is put back so that the next measurement starts from the same page.
    const float keep = s[setting];
    s[setting] = 1;
    const QImage off = pic.take();
    s[setting] = 0;
    const QImage on = pic.take();
    s[setting] = keep;
    return inkBox(inkAdded(off, on));
}

// The head of a score in E flat with instrument names shown: the tempo note
// keeps off the first instrument name, the key off the metre, and paper puts
// the tempo note where the window does.
TEST(ScoreMarks, TheHeadsMarksStandApartAndTheTempoNoteAlikeOnPaper) {
    QRect windowNote;
    // The window pass has to come first, as it fills windowNote, which the paper pass compares
    // against.
    for (bool printing : {false, true}) {
        startScore(1);
        Picture pic(printing);
        Model& m = model();
        SettingsArray& s = m.Settings;
        putCell(m.FirstColumn, Row::KeyCell, 0, CellCode::KeyCell, 5);
        s[S::HideInstrumentNames] = 0;
        const QRect name = inkOfSwitch(pic, S::HideInstrumentNames);
        const QRect tempo = inkOfSwitch(pic, S::TempoHidden);
        ASSERT_FALSE(name.isEmpty());
        ASSERT_FALSE(tempo.isEmpty());
        // The note is the tempo's first piece, left of its number.
        s[S::TempoHidden] = 1;
        // This picture must be taken while the tempo is hidden and the next one after it is shown
        // again; the difference then holds just the note and its number, as separate pieces.
        const QImage noTempo = pic.take();
        s[S::TempoHidden] = 0;
        const QRect note = inkPieces(inkAdded(noTempo, pic.take())).front();
        EXPECT_FALSE(note.intersects(name)) << printing;
        EXPECT_LT(tempo.bottom(), name.top()) << printing;
        if (!printing) windowNote = note;
        else {
            // One pixel of difference is allowed, since the two outputs may round a position
            // differently.
            EXPECT_LE(std::abs(note.center().x() - windowNote.center().x()), 1);
            EXPECT_LE(std::abs(note.bottom() - windowNote.bottom()), 1);
        }
        // With the metre hidden the key's ink is its own.
        s[S::MetreHidden] = 1;
        // A pixel already inked by the metre would not count as added, so with the metre shown an
        // overlap could go unnoticed.
        const QRect key = inkOfSwitch(pic, S::HideKey);
        s[S::MetreHidden] = 0;
        const QRect metre = inkOfSwitch(pic, S::MetreHidden);
        ASSERT_FALSE(key.isEmpty());
        ASSERT_FALSE(metre.isEmpty());
        // QRect::right() is the last column inside the box, so one blank column is demanded: a key
        // ending at 50 needs a metre that starts at 52 or later.
        EXPECT_LT(key.right() + 1, metre.left()) << printing;
    }
}

// The label of a part stands left of the first system; on the window it is
// seen whole, not cut at the window's left edge.
TEST(PageSteps, PartLabelsAreSeenWholeOnTheWindow) {
    startScore(2);
    Picture pic(false);
    Model& m = model();
    // Taken before the labels are set, so that the labels are the only ink added later.
    const QImage without = pic.take();
    m.VoiceLabels[0] = QStringLiteral("笛子");
    m.VoiceLabels[1] = QStringLiteral("Violin");
    const QImage with = pic.take();
    // The search keeps to the leftmost 40 pixels. Ink that began at pixel 0 would mean a label cut
    // by the edge.
    const QRect label = inkBox(inkAdded(without, with), QRect(0, 0, 40, with.height()));
    ASSERT_FALSE(label.isEmpty());
    EXPECT_GT(label.left(), 0);
    // Both labels, each as wide as its text.
    RecordingSurface measure(10, 10);
    // The width is measured in the font and size expected of the labels. It comes in twips, 15 to
    // a pixel, hence the division below.
    measure.setFont(m.TextFontName, 10);
    for (int l = 0; l < 2; ++l) {
        // One strip per display row: it begins two pixels above layer 22, is 30 pixels high and
        // covers the left third of the picture.
        const QRect row = inkBox(inkAdded(without, with),
                                 QRect(0, toInt32(LayerToY(22, l) / 15) - 2, with.width() / 3, 30));
        EXPECT_GE(row.width() + 2, measure.inkBounds(m.VoiceLabels[l]).width() / 15) << l;
        EXPECT_GT(row.left(), 0) << l;
    }
}

TEST(ScoreMarks, OnlyAKeyCellInTheKeyRowOfTheStartColumnsReplacesTheDefaultKey) {
    struct Case {
        int column, row;
        bool defaultKey;
    };
    // The second and third case each change one coordinate of the first. The grid has to be empty
    // again after startScore, or the cell of the first case would still suppress the default key
    // in the other two.
    for (const Case& c : {Case{2, 5, false}, Case{2, 11, true}, Case{3, 5, true}}) {
        RecordingSurface& win = startScore(1);
        Model& m = model();
        m.ScoreGrid(c.column, c.row, 0).Code = CellCode::KeyCell;
        DrawScoreMarks(0, 0);
        EXPECT_EQ(printsOf(win.log(), QStringLiteral("1=C")).size(), c.defaultKey ? 1 : 0) << c.column << "," << c.row;
    }
}

TEST(GuideLines, PartNumbersFollowTheShownLines) {
    RecordingSurface& win = startScore(3);
    Model& m = model();
    m.Settings[S::LineNumbersHidden] = 0;
    DrawGuideLines();
    QStringList numbers;
    // Takes the text between the first pair of quotes, with its leading blank.
    for (const QString& l : printsOnly(win.log())) numbers << l.section(QLatin1Char('"'), 1, 1);
    // Four rows are shown for three parts, so the count starts again at 1 on the fourth, where the
    // second system begins.
    EXPECT_EQ(numbers, (QStringList{" 1", " 2", " 3", " 1"}));
    for (int d = 0; d <= 3; ++d) {
        const double y = LayerToY(23, d);
        // The height is used for both ends through a repeated %2, so the line must be level. It
        // stops 100 short of the column limit.
        EXPECT_TRUE(win.log().contains(QStringLiteral("line %1 %2 %3 %2 w1 c#00ff00")
                                           .arg(ColumnToX(m.FirstColumn, m.DisplayLineMap[d]))
                                           .arg(y)
                                           .arg(ColumnToX(m.ColumnLimit, m.DisplayLineMap[d]) - 100)))
            << d;
    }
    // The dotted green pen must not carry over into whatever is drawn next.
    EXPECT_EQ(win.DrawStyle, 0);
    EXPECT_EQ(win.ForeColor, QColor(Qt::black));

    // Hidden guide marks: no dotted lines, no numbers (the systems keep their joining bars).
    win.clearLog();
    // LineNumbersHidden is still 0 here, so this switch alone has to silence the numbers as well
    // as the dashes.
    m.Settings[S::HideGuideDashes] = 1;
    DrawGuideLines();
    EXPECT_TRUE(printsOnly(win.log()).isEmpty());
    for (const QString& l : win.log()) EXPECT_FALSE(l.endsWith(QStringLiteral("c#00ff00"))) << l.toStdString();
}

TEST(GuideLines, LineNumbersOfTwoAndMoreDigitsStandStacked) {
    RecordingSurface& win = startScore(1);
    Model& m = model();
    m.Settings[S::LineNumbersHidden] = 0;
    // Row 8 carries number 9, so the four rows show 9, 10, 11 and 12. That is one print for the
    // single digit and two for each of the others.
    m.Settings[S::FirstVisibleRow] = 8;
    DrawGuideLines();
    const QStringList prints = printsOnly(win.log());
    ASSERT_EQ(prints.size(), 7);  // 9, then 1 0, 1 1, 1 2
    // A single digit is printed with a leading blank and starts 90 further left than the stacked
    // digits.
    EXPECT_TRUE(prints[0].startsWith(QStringLiteral("print \" 9\"") + at(m.LeftMargin - 90, LayerToY(23, 8))));
    const double y = LayerToY(23, 9);
    EXPECT_TRUE(prints[1].startsWith(QStringLiteral("print \"1\"") + at(m.LeftMargin, y)));
    // textHeight measures in the surface's current font, so the font of the numbers has to be set
    // before the second digit's height can be worked out.
    win.FontName = m.TextFontName;
    win.FontSize = 10;
    EXPECT_TRUE(prints[2].startsWith(QStringLiteral("print \"0\"") + at(m.LeftMargin, y + win.textHeight(QStringLiteral("1")))));
}

TEST(GuideLines, SystemBarsLeaveGroupsAndPlayStateAsTheyWere) {
    startScore(3);
    Model& m = model();
    SettingsArray& s = m.Settings;
    // Four different values out of order, so a group that was overwritten, shifted or sorted would
    // be noticed.
    const float groups[] = {2, 0, 3, 1};
    for (int p = 0; p < 4; ++p) s[S::StaffGroup(p)] = groups[p];
    s[S::PlayStarted] = 1;
    // Restoring is requested while the bars are drawn; the drawing must neither act on it by
    // moving SnapshotSlot nor leave the line override switched off.
    s[S::RestoreRequest] = 1;
    s[S::PlaySnapshotCount] = 2;
    s[S::SnapshotSlot] = 1;
    DrawGuideLines();
    for (int p = 0; p < 4; ++p) EXPECT_EQ(s[S::StaffGroup(p)], groups[p]) << p;
    EXPECT_EQ(repaintState().LineOverrideOff, 0);
    EXPECT_EQ(s[S::SnapshotSlot], 1);
}

TEST(PageSteps, FullRepaintOfAThreePartScoreLabelsEveryPart) {
    RecordingSurface& win = startScore(3);
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::HideInstrumentNames] = 0;
    setPart(0, 73, 0);
    setPart(1, 40, 0);
    setPart(2, 38, 1);
    Drawwn(0);
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("長笛")).size(), 1);
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("小提琴")).size(), 1);
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("Acoustic Snare")).size(), 1);
    // The fourth row shows the next system: no name there.
    EXPECT_EQ(printsOf(win.log(), QStringLiteral("長笛"))[0].section(QLatin1Char(' '), -4, -4).toDouble(),
              LayerToY(11, 0) + 90 + s[S::HeaderY]);
}

}  // namespace
