// The MIDI import from the started main window: its menu item runs the real
// command, and the options window the app installs is the Qt dialog.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "midiin/midiimport.h"
#include "midiin/optionsdialog.h"
#include "platform/dialogs.h"
#include "platform/midiout.h"
#include "platform/surface.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumi;

namespace {


QByteArray tuneFile() {
    // Format 1, 96 ticks: a conductor track in 3/4 at 90 with two sharps,
    // then a melody of four quarters and a dotted half.
    return QByteArray::fromHex("4D546864000000060001000200604D54726B00000019"
                               "00FF580403021808" "00FF5103" "0A2C2A" "00FF59020200" "00FF2F00"
                               "4D54726B0000002D"
                               "00903E50" "60803E00" "00904250" "60804200" "00904550" "60804500"
                               "00904A50" "60804A00" "00904950" "8220" "804900" "00FF2F00");
}


}  // namespace

using MidiImportWindowTest = AppTest;

TEST_F(MidiImportWindowTest, TheMenuItemImportsThroughTheOptionsWindow) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<QtMidiImportWindows*>(&midiImportWindows()), nullptr);

    const QString path = xdg.path() + QStringLiteral("/tune.mid");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tuneFile());
    f.close();
    auto files = std::make_shared<ScriptedDialogs>();
    files->scriptOpen(path);
    setDialogs(files);
    const int before = darkPixels(window->page()->finish());
    window->page()->resume();

    // The modal window answers as a user would: look, pick a key, start.
    QString tempo, metre, key;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<MidiOptionsDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        tempo = d->tempoLabel()->text();
        metre = d->metreLabel()->text();
        key = d->keyLabel()->text();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("選擇MIDI特性"));
        EXPECT_EQ(d->keyList()->currentText(), QStringLiteral("缺省"));
        EXPECT_EQ(d->startList()->count(), 3);
        emit d->keyList()->activated(d->keyList()->findText(QStringLiteral("G")));
        d->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    window->menuItem(QStringLiteral("调入MIDI"))->trigger();

    EXPECT_TRUE(seen);
    EXPECT_EQ(tempo, QStringLiteral("90"));
    EXPECT_EQ(metre, QStringLiteral("3/4"));
    EXPECT_EQ(key, QStringLiteral("1=D"));
    const Model& m = model();
    EXPECT_EQ(m.ScoreFileName, path);
    EXPECT_EQ(m.ImportedFromMidi, 1);
    EXPECT_EQ(m.Settings.whole(S::BeatsPerBar), 3);
    EXPECT_EQ(m.Settings.whole(S::Tempo), 90);
    EXPECT_EQ(m.ScoreGrid.get(2, Row::KeyCell, 0).Degree, 9);  // the picked G over the file's D
    // The first note D in G is degree 5, in the first column of a 3/4 system.
    EXPECT_EQ(m.ScoreGrid.get(4, Row::Melody, 0).Degree, 16);
    // The placed notes are drawn at once: the page is no longer the empty
    // score's with its bar lines on every row.
    const int after = darkPixels(window->page()->finish());
    EXPECT_NE(after, before);
    EXPECT_GT(after, 300);
    window->page()->resume();
    setDialogs(std::make_shared<ScriptedDialogs>());
    window.reset();
    setServices(nullptr);
}

// A tune in G whose file says "no sharps or flats", as many files do when
// no one chose a key: the window shows no key and the score is in G.
TEST_F(MidiImportWindowTest, AKeySignatureOfCShowsNoKeyAndTheNotesChooseIt) {
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    ASSERT_NE(window, nullptr);
    const QString path = xdg.path() + QStringLiteral("/inG.mid");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 96 ticks: the signature FF 59 02 00 00, then G B D F# G in quarters.
    f.write(QByteArray::fromHex("4D546864000000060000000100604D54726B00000033"
                                "00FF59020000"
                                "00904350" "60804300" "00904750" "60804700" "00904A50" "60804A00"
                                "00904250" "60804200" "00904350" "8140804300" "00FF2F00"));
    f.close();
    auto files = std::make_shared<ScriptedDialogs>();
    files->scriptOpen(path);
    setDialogs(files);
    QString key;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<MidiOptionsDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        key = d->keyLabel()->text();
        d->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    window->menuItem(QStringLiteral("调入MIDI"))->trigger();
    EXPECT_EQ(key, QStringLiteral("没定"));
    const Model& m = model();
    EXPECT_EQ(m.ScoreGrid.get(2, Row::KeyCell, 0).Degree, 9);
    // F sharp is the 7 of G, written without an accidental.
    int seen = 0;
    for (int c = 3; c < 30; ++c) {
        const ScoreCell& n = m.ScoreGrid.get(c, Row::Melody, 0);
        if (n.Code == 0 || n.Degree == 128 || ++seen != 4) continue;
        EXPECT_EQ(n.Degree, 64);
        EXPECT_EQ(n.Accidental, 0);
    }
    EXPECT_EQ(seen, 5);
    setDialogs(std::make_shared<ScriptedDialogs>());
    window.reset();
    setServices(nullptr);
}

TEST_F(MidiImportWindowTest, TheOptionsDialogRefillsTheStartBeatsForAMetre) {
    resetMidiImportState();
    MidiOptionsDialog d;
    EXPECT_EQ(d.metreLabel()->text(), QStringLiteral("0/0"));
    EXPECT_EQ(d.keyLabel()->text(), QStringLiteral("没定"));
    EXPECT_EQ(d.startList()->count(), 0);
    emit d.metreList()->activated(1);  // 3/4
    emit d.metreList()->activated(0);  // 2/4
    ASSERT_EQ(d.startList()->count(), 2);
    EXPECT_EQ(d.startList()->itemText(1), QStringLiteral("2"));
    EXPECT_EQ(midiImport().options.ImportMetreTop, 2);
    emit d.keyList()->activated(d.keyList()->findText(QStringLiteral("bB")));
    EXPECT_EQ(midiImport().options.ImportKeyChoice, 0);
    EXPECT_EQ(midiImport().options.KeyChosen, 1);
    emit d.tempoList()->activated(0);
    EXPECT_EQ(midiImport().options.ImportTempoChoice, 50);
    // Typed text picks nothing.
    d.startList()->setEditText(QStringLiteral("2"));
    EXPECT_EQ(midiImport().options.ImportStartBeat, 0);
}
