// `lumitool export` end to end, the written file read back by an independent
// reader: Debian's python3-mido, which only the system interpreter has.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/scorefile.h"
#include "playback_test_support.h"

using namespace lumi;

namespace {

// Prints what mido reads: the file's type and division, then per track its
// name, texts, tempo, metre, key, programs, pans and notes (key, start, length, velocity).
const char* const kMidoScript = R"PY(
import sys, mido
f = mido.MidiFile(sys.argv[1], charset='gb18030')
print('type', f.type, 'ticks', f.ticks_per_beat, 'tracks', len(f.tracks))
for i, tr in enumerate(f.tracks):
    now, on, out = 0, {}, []
    for m in tr:
        now += m.time
        if m.type == 'track_name': out.append('name=' + m.name)
        elif m.type == 'copyright': out.append('copyright=' + m.text)
        elif m.type == 'text': out.append('text=' + m.text)
        elif m.type == 'set_tempo': out.append('tempo=%d' % m.tempo)
        elif m.type == 'time_signature': out.append('metre=%d/%d' % (m.numerator, m.denominator))
        elif m.type == 'key_signature': out.append('key=' + m.key)
        elif m.type == 'program_change': out.append('program=%d/%d' % (m.channel, m.program))
        elif m.type == 'control_change' and m.control == 10: out.append('pan=%d' % m.value)
        elif m.type == 'note_on' and m.velocity > 0: on[m.note] = (now, m.velocity)
        elif m.type in ('note_off', 'note_on') and m.note in on:
            start, vel = on.pop(m.note)
            out.append('note=%d@%d+%d v%d' % (m.note, start, now - start, vel))
        elif m.type == 'end_of_track': out.append('end@%d' % now)
    print('track', i, ' '.join(out))
)PY";

// Each test saves a score, has lumitool export it in a separate process, and then has Python with
// mido print the MIDI file as one line per track for comparison. The steps depend on each other
// through files in the temporary directory, so the exit code is asserted after each one before its
// result is used. On success only standard output is returned, since the tests parse it; on
// failure the error text is appended for the message.
QString run(const QString& program, const QStringList& args, const QTemporaryDir& dir, int* rc) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMISCORE_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    *rc = p.exitCode();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return *rc == 0 ? out : out + err;
}

TEST(LumitoolExport, MidoReadsTheTracksNamesTempoAndNotes) {
    QTemporaryDir dir;
    test::Score sc;
    SettingsArray& s = model().Settings;
    s[S::VoiceCount] = 2;
    // Parts count from 0 in the settings, so this program and the pan below belong to part 2,
    // which appears as track 2 on channel 1.
    s[S::PartProgram(1)] = 40;
    s[S::ChannelPan(1)] = 100;
    sc.settings(3, 4, 90, {100, 100, 100});
    // A title outside ASCII checks the text encoding as well: the script reads the file as
    // GB18030, and the name must come back unchanged.
    model().WorkTitle = QStringLiteral("小星星");
    model().CopyrightText = QStringLiteral("Anon");
    model().AdditionalInfo = QStringLiteral("for two");
    sc.put(2, Row::KeyCell, 0, CellCode::KeyCell, 0, 9);  // 1=G
    sc.note(3, 1, 0, 0);
    sc.note(4, 2, CellCode::DurationLine1, 0);
    // The 4 is a degree bit, the third degree, hence key 64 in a part without a key cell.
    sc.note(3, 4, CellCode::Dash1, 1);
    const QString score = dir.filePath(QStringLiteral("two.mjp"));
    const QString midi = dir.filePath(QStringLiteral("two.mid"));
    ASSERT_TRUE(SaveMus(score));

    int rc = 0;
    const QString tool = run(QStringLiteral(LUMI_TOOL), {QStringLiteral("export"), score, midi}, dir, &rc);
    ASSERT_EQ(rc, 0) << tool.toStdString();
    // With -c the script itself is not an argument, so the MIDI path arrives as sys.argv[1].
    const QString read = run(QStringLiteral(LUMI_DEBIAN_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kMidoScript), midi}, dir, &rc);
    ASSERT_EQ(rc, 0) << read.toStdString();
    const QStringList lines = read.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for the file header and three for the tracks: the common one and one for each part.
    ASSERT_EQ(lines.size(), 4) << read.toStdString();
    EXPECT_EQ(lines[0].toStdString(), "type 1 ticks 96 tracks 3");
    // Tempo 90 is written as 60,000,000 / 90, rounded to 666667 microseconds per quarter.
    EXPECT_EQ(lines[1].toStdString(),
              "track 0 name=小星星 copyright=Anon__Develop By Lumiscore50J(tm) text=for two metre=3/4 key=G "
              "tempo=666667 end@384");
    // Part 1 starts with the score's first settings marker (its program and the tempo
    // again) and plays in G; part 2 has no key cell of its own.
    EXPECT_EQ(lines[2].toStdString(),
              "track 1 program=0/0 pan=64 program=0/0 tempo=666667 note=67@0+84 v100 note=69@96+42 v100 end@144");
    // The half note spans 192 ticks and sounds for 7/8 of them, 168. In track 1 the quarter gives
    // 84 of 96 and the eighth 42 of 48, which puts that track's end at 144.
    EXPECT_EQ(lines[3].toStdString(), "track 2 program=1/40 pan=100 note=64@0+168 v100 end@192");
}

// The export texts given on the command line, as the export texts window would take them.
TEST(LumitoolExport, TextOptionsReplaceOnlyTheTextsGiven) {
    QTemporaryDir dir;
    test::Score sc;
    sc.settings(4, 4, 120);
    model().WorkTitle = QStringLiteral("Old title");
    model().CopyrightText = QStringLiteral("Anon");
    model().AdditionalInfo = QStringLiteral("Info");
    sc.note(3, 1);
    const QString score = dir.filePath(QStringLiteral("texts.mjp"));
    ASSERT_TRUE(SaveMus(score));
    const QString credit = QStringLiteral("__Develop By Lumiscore50J(tm)");
    // A title of 126 characters is not taken: the export still succeeds and keeps the title stored
    // in the score.
    const QString tooLong(126, QLatin1Char('x'));
    const struct {
        // An empty text counts as given and clears the stored one, whereas a missing option leaves
        // it alone.
        QStringList options;
        QString title, copyright, info;
    } cases[] = {
        {{}, "Old title", "Anon", "Info"},
        {{"--title", "新曲"}, "新曲", "Anon", "Info"},
        {{"--info", "B", "--copyright", ""}, "Old title", "", "B"},
        {{"--title", "", "--copyright", "C", "--info", ""}, "", "C", ""},
        {{"--title", tooLong}, "Old title", "Anon", "Info"},  // the window refuses a text that long
    };
    for (const auto& c : cases) {
        const QString midi = dir.filePath(QStringLiteral("texts.mid"));
        // The cases share one file name, so without this a run that wrote nothing could be judged
        // by the file of the case before.
        QFile::remove(midi);
        int rc = 0;
        const QString tool = run(QStringLiteral(LUMI_TOOL), QStringList{QStringLiteral("export"), score, midi} + c.options, dir, &rc);
        ASSERT_EQ(rc, 0) << tool.toStdString();
        const QString read = run(QStringLiteral(LUMI_DEBIAN_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kMidoScript), midi}, dir, &rc);
        ASSERT_EQ(rc, 0) << read.toStdString();
        const QStringList lines = read.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        // The closing space marks the end of the info text, so a longer text that merely starts
        // with the expected one does not match.
        const QString expected = QStringLiteral("track 0 name=%1 copyright=%2 text=%3 ").arg(c.title, c.copyright + credit, c.info);
        EXPECT_TRUE(lines[1].startsWith(expected)) << c.options.join(' ').toStdString() << "\n" << lines[1].toStdString();
    }
    // An option without its text, an unknown or a repeated one: the usage, no file.
    for (const QStringList& bad : {QStringList{"--title"}, QStringList{"--name", "x"}, QStringList{"--info", "a", "--info", "b"}}) {
        const QString midi = dir.filePath(QStringLiteral("bad.mid"));
        int rc = 0;
        run(QStringLiteral(LUMI_TOOL), QStringList{QStringLiteral("export"), score, midi} + bad, dir, &rc);
        EXPECT_NE(rc, 0) << bad.join(' ').toStdString();
        // No case here may leave a file behind, as the name is shared and nothing removes it
        // between the cases.
        EXPECT_FALSE(QFile::exists(midi)) << bad.join(' ').toStdString();
    }
}

// Playing style 1 ends every note in the file: mido pairs each note-on with a note-off.
TEST(LumitoolExport, StyleOneNotesEndAtTheEndOfTheirSpan) {
    QTemporaryDir dir;
    test::Score sc;
    // Style 1 for part 1; in the default style the two notes would sound for only 84 and 168
    // ticks.
    model().Settings[S::PartWait(0)] = 1;
    sc.settings(4, 4, 120);
    sc.note(3, 1);
    sc.note(4, 2, CellCode::Dash1);
    sc.sign(5, 244);  // FINE: the part ends without running out of lines
    const QString score = dir.filePath(QStringLiteral("style1.mjp"));
    const QString midi = dir.filePath(QStringLiteral("style1.mid"));
    ASSERT_TRUE(SaveMus(score));
    int rc = 0;
    const QString tool = run(QStringLiteral(LUMI_TOOL), {QStringLiteral("export"), score, midi}, dir, &rc);
    ASSERT_EQ(rc, 0) << tool.toStdString();
    const QString read = run(QStringLiteral(LUMI_DEBIAN_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kMidoScript), midi}, dir, &rc);
    ASSERT_EQ(rc, 0) << read.toStdString();
    const QStringList lines = read.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << read.toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("note=60@0+96 v")) && lines[2].contains(QStringLiteral("note=62@96+192 v")))
        << lines[2].toStdString();
}

}  // namespace
