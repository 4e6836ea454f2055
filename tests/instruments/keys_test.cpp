#include "instruments_test_support.h"

using namespace instrtest;

namespace {

using KeysTest = KeyboardTest;

TEST_F(KeysTest, KeyNotesFollowTheTableWithOctaveAndTransposition) {
    struct Case {
        int key, octave, transpose, note;
    } cases[] = {
        {0, 0, 0, 43},  {28, 0, 0, 91},  {29, 0, 0, 42}, {50, 0, 0, 92}, {6, 0, 0, 53},
        {34, 0, 0, 54}, {10, 0, 0, 60},  {10, -1, 0, 48}, {10, 1, 3, 75}, {0, -3, 0, 7},
    };
    for (const Case& c : cases) {
        setSlider(Slider::Octave, c.octave);
        setSlider(Slider::Transpose, c.transpose);
        EXPECT_EQ(keyNote(c.key), c.note) << "key " << c.key << " octave " << c.octave << " transpose " << c.transpose;
    }
    // The white keys' offsets as a whole, and every black key between its neighbours.
    const int white[29] = {0,  2,  4,  5,  7,  9,  10, 12, 14, 16, 17, 19, 21, 22, 24,
                           26, 28, 29, 31, 33, 34, 36, 38, 40, 41, 43, 45, 46, 48};
    for (int k = 0; k < 29; ++k) EXPECT_EQ(KeyPitchOffset(k), white[k]) << k;
    EXPECT_EQ(keyPlace(0).left, 870);
    EXPECT_EQ(keyPlace(28).left, 870 + 330 * 28);
    EXPECT_EQ(keyPlace(40).left, 5640);
    EXPECT_EQ(keyPlace(40).height, 825);
}

// The first note of a run sounds (the beat numbers are 0 before the
// accompaniment's first tick), a mouse note sounds on the press and ends on
// the release, and both are recorded.
TEST_F(KeysTest, MouseNoteSoundsOnPressAndEndsOnRelease) {
    SSRibbon2_Click(10);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(60, 127)}));
    EXPECT_TRUE(view->down[10]);
    clock->advance(250);
    SSRibbon2_MouseUp(10);
    EXPECT_FALSE(view->down[10]);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(60, 127), off(60, 127)}));
    ASSERT_EQ(melodyCount(), 1);
    EXPECT_EQ(keyboardLogs().melody.at(1), (KeyRecord{60, 10000, 0, 0}));
    ASSERT_EQ(eventCount(), 2);
    EXPECT_EQ(keyboardLogs().events.at(1).message, static_cast<int32_t>(on(60, 127)));
    EXPECT_EQ(keyboardLogs().events.at(2).time, 10250);

    // Sound mode 1: nothing is released.
    FS1_Click();
    out->clear();
    click(12);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(64, 127)}));
    EXPECT_TRUE(view->checked["FS1"]);
    EXPECT_FALSE(view->checked["FS0"]);
}

TEST_F(KeysTest, PcKeyPlaysOnceWhileHeldAndReleasesTheNoteItSent) {
    // Layout 1: "Z" is key 10, middle C.
    FORMDZQ_KeyDown('Z', 0);
    FORMDZQ_KeyDown('Z', 0);  // the window system's repeat
    FORMDZQ_KeyDown('Z', 0);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(60, 127)}));
    EXPECT_TRUE(view->flat[10]);
    // The octave moves while the key is held: the release is still the note that sounds.
    setSlider(Slider::Octave, 1);
    clock->advance(300);
    FORMDZQ_KeyUp('Z', 0);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(60, 127), on(60, 0)}));
    EXPECT_TRUE(out->sounding().empty());
    EXPECT_FALSE(view->flat[10]);
    ASSERT_EQ(melodyCount(), 1);
    EXPECT_EQ(keyboardLogs().melody.at(1), (KeyRecord{60, 10000, 'Z', static_cast<int32_t>(on(60, 127))}));
    EXPECT_EQ(eventCount(), 2);
    // The next press sounds an octave up.
    tap('Z');
    EXPECT_EQ(sent().at(2), on(72, 127));

    // A code in no entry does nothing; a code in two entries plays the higher key.
    out->clear();
    tap(0x70);
    EXPECT_TRUE(sent().empty());
    S(K::KeyCodeBase + 3) = 'Z';
    S(K::KeyCodeBase + 40) = 'Z';
    tap('Z');
    EXPECT_EQ(sent().front(), on(keyNote(40), 127));
}

TEST_F(KeysTest, NotesOutsideTheMidiRangeAreNotSent) {
    setSlider(Slider::Octave, 3);
    setSlider(Slider::Transpose, 12);
    // Key 28 would be 91 + 36 + 12 = 139.
    SSRibbon2_Click(28);
    SSRibbon2_MouseUp(28);
    S(K::KeyCodeBase + 28) = 'Q';
    tap('Q');
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(melodyCount(), 0);
    EXPECT_EQ(eventCount(), 0);
    // Key 0 three octaves down: 7, still a note.
    setSlider(Slider::Octave, -3);
    setSlider(Slider::Transpose, 0);
    click(0);
    EXPECT_EQ(sent().front(), on(7, 127));
}

TEST_F(KeysTest, CustomLayoutAssignsKeysAndSavesThemAtomically) {
    ZDYJP_Click();
    EXPECT_TRUE(view->checked["ZDYJP"]);
    for (int k = 0; k < kKeyCount; ++k) ASSERT_EQ(S(K::KeyCodeBase + k), 0);
    // A PC key before any key was chosen goes to key 0.
    FORMDZQ_KeyDown('A', 0);
    EXPECT_EQ(S(K::KeyCodeBase + 0), 'A');
    SSRibbon2_Click(12);
    EXPECT_TRUE(view->down[12]);
    SSRibbon2_MouseUp(12);
    EXPECT_TRUE(view->down[12]) << "the chosen key stays down";
    FORMDZQ_KeyDown('P', 0);
    FORMDZQ_KeyUp('P', 0);
    EXPECT_EQ(S(K::KeyCodeBase + 12), 'P');
    EXPECT_TRUE(sent().empty()) << "nothing sounds while keys are assigned";
    ZDYJP_Click();
    EXPECT_FALSE(view->down[12]);
    EXPECT_FALSE(view->checked["ZDYJP"]);
    EXPECT_TRUE(sent().empty());

    ASSERT_TRUE(saveLayoutFile(3));
    QFile f(layoutPath(3));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), kKeyCount + 1);
    EXPECT_EQ(lines[0], "65\r");
    EXPECT_EQ(lines[12], "80\r");
    EXPECT_TRUE(QDir(ProgramFolder()).entryList({QStringLiteral("*.tmp"), QStringLiteral("zdy3?*")}).isEmpty());

    // Back to layout 1 and to layout 3 again, from its file.
    setSlider(Slider::Layout, 2);
    setSlider(Slider::Layout, 1);
    EXPECT_EQ(S(K::KeyCodeBase + 10), 'Z');
    setSlider(Slider::Layout, 3);
    EXPECT_EQ(S(K::KeyCodeBase + 12), 'P');
    EXPECT_EQ(S(K::KeyCodeBase + 10), 0);
}

// Missing, short or damaged layout files give the built-in layout, never a
// half-filled or stale one.
TEST_F(KeysTest, BadLayoutFilesFallBackToTheBuiltInLayout) {
    auto write = [](int layout, const QByteArray& bytes) {
        QFile f(layoutPath(layout));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray full;
    for (int k = 0; k < kKeyCount; ++k) full += QByteArray::number(k == 5 ? 81 : 0) + "\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        bool used;
    } cases[] = {
        {"whole", full, true},
        {"short", "81\r\n82\r\n", false},
        {"not a number", full.left(20) + "x\r\n" + full.mid(20), false},
        {"negative code", "-5\r\n" + full, false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        S(K::KeyCodeBase + 10) = 999;
        write(2, c.bytes);
        EXPECT_EQ(loadLayoutFile(2), c.used) << c.what;
        if (c.used) {
            EXPECT_EQ(S(K::KeyCodeBase + 5), 81) << c.what;
            EXPECT_EQ(S(K::KeyCodeBase + 10), 0) << c.what;
        } else {
            EXPECT_EQ(S(K::KeyCodeBase + 10), '1') << c.what << ": layout 2's built-in key for middle C";
        }
    }
    QFile::remove(layoutPath(4));
    EXPECT_FALSE(loadLayoutFile(4));
    EXPECT_EQ(S(K::KeyCodeBase + 10), '1');
    QFile::remove(layoutPath(3));
    EXPECT_FALSE(loadLayoutFile(3));
    EXPECT_EQ(S(K::KeyCodeBase + 10), 'Z');
}

TEST_F(KeysTest, SlidersSendProgramPanAndScaleTheVolume) {
    setSlider(Slider::Program, 40);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{shortMessage(0xC1, 40)}));
    EXPECT_EQ(S(K::KeyboardProgram), 40);
    out->clear();
    setSlider(Slider::Pan, 20);
    ASSERT_EQ(sent().size(), 16u);
    for (unsigned c = 0; c < 16; ++c) EXPECT_EQ(sent()[c], shortMessage(0xB0 + c, 10, 20));
    setSlider(Slider::Volume, 63);
    EXPECT_FLOAT_EQ(S(K::KeyboardVolumeFactor), 0.5f);
    out->clear();
    click(10);
    EXPECT_EQ(sent().front(), on(60, 63));

    // The first slider's label switches it to the drum note and back.
    FORMDZQ_Label1_Click(0);
    EXPECT_EQ(S(K::DrumSliderMode), 1);
    EXPECT_EQ(view->firstCaption, QStringLiteral("伴奏音色"));
    EXPECT_EQ(keyboardState().sliders[0], 47);
    setSlider(Slider::Program, 38);
    EXPECT_EQ(S(K::AccompDrumNote), 38);
    EXPECT_EQ(S(K::KeyboardProgram), 40);
    FORMDZQ_Label1_DblClick(3);
    EXPECT_EQ(S(K::DrumSliderMode), 0);
    EXPECT_EQ(view->firstCaption, QStringLiteral("音色选择"));
    EXPECT_EQ(keyboardState().sliders[0], 40);
}

TEST_F(KeysTest, ClearingLingeringSoundReopensTheOutput) {
    FS1_Click();
    click(10);
    click(12);
    EXPECT_FALSE(out->sounding().empty());
    setSlider(Slider::Program, 5);
    out->clear();
    FORMDZQ_Command5_Click();
    EXPECT_TRUE(out->sounding().empty());
    ASSERT_GE(out->events().size(), 3u);
    EXPECT_EQ(out->events()[0].kind, RecordingOut::Kind::Close);
    EXPECT_EQ(out->events()[1].kind, RecordingOut::Kind::Open);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{shortMessage(0xC1, 5)}));
}

// Live entry: mapped PC keys reach the live converter, which writes the score.
TEST_F(KeysTest, LiveEntryWritesPcKeyNotesIntoTheScore) {
    S(S::Tempo) = 60;
    转换乐谱初始化();
    S(K::InstantConvert) = 1;
    const int first = model().FirstNoteColumn;
    FORMDZQ_KeyDown('Z', 0);
    clock->advance(700);
    FORMDZQ_KeyUp('Z', 0);
    FORMDZQ_KeyDown('X', 0);
    clock->advance(2000);
    FORMDZQ_KeyUp('X', 0);
    const int line = model().DisplayLineMap[0];
    EXPECT_EQ(model().ScoreGrid.get(first, 23, line).Degree, 1) << "middle C is do";
    EXPECT_EQ(model().ScoreGrid.code(first, 24, line), 0) << "a quarter note";
    EXPECT_EQ(model().ScoreGrid.get(first + 4, 23, line).Degree, 2);
    EXPECT_EQ(model().ScoreGrid.code(first + 4, 24, line), 67) << "a half note";
    // Outside live entry nothing reaches the score.
    S(K::InstantConvert) = 0;
    tap('C', 700);
    EXPECT_EQ(model().ScoreGrid.code(first + 12, 23, line), 0);
}

}  // namespace
