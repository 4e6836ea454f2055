#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

#include "platform/fluidsynth_library.h"
#include "platform/midifileplayer.h"
#include "platform/midiin.h"
#include "platform/midiout.h"
#include "platform/rtmidi_module.h"

namespace lumi {
namespace {

// The loudest sample of a 16-bit WAV file this output wrote (its header is 44 bytes).
int peakOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray all = f.readAll();
    int peak = 0;
    for (qsizetype i = 44; i + 1 < all.size(); i += 2) {
        const auto v = static_cast<int16_t>(uint16_t(uint8_t(all[i])) | uint16_t(uint8_t(all[i + 1]) << 8));
        peak = std::max(peak, std::abs(int(v)));
    }
    return peak;
}

// A song of one empty track: enough for the player to open.
QByteArray emptySong() {
    return QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + QByteArray("MTrk\0\0\0\4\0\xFF\x2F\0", 12);
}

// FluidSynth is loaded when first needed.  Without it nothing sounds, as
// without an audio device: the output does not open and says why, every call
// on it stays harmless, and the song player opens nothing.  Once the library
// is there again, the next open loads it and plays.
TEST(FluidSynthLibrary, AMissingLibraryIsTheNoSoundPathAndTheNextOpenLoadsIt) {
    if (!QFile::exists(FluidSynthOut::defaultSoundFont()))
        GTEST_SKIP() << "no General MIDI soundfont (package fluid-soundfont-gm)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString song = dir.filePath(QStringLiteral("song.mid"));
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(emptySong());
    }

    setFluidSynthLibraryName("libfluidsynth-missing.so.3");
    FluidSynthOut::prepareAtStart();  // the start's thread finds nothing either
    FluidSynthOut out;
    out.setAudioDriver(QStringLiteral("file"));
    out.setAudioFile(dir.filePath(QStringLiteral("out.wav")));
    out.readyPercussion();
    EXPECT_EQ(out.open(), kMidiOutNoDevice);
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(out.lastError().contains(QStringLiteral("libfluidsynth-missing.so.3"))) << qPrintable(out.lastError());
    out.shortMsg(shortMessage(0x90, 60, 100));
    out.reset();
    out.allNotesOff();
    out.close();
    EXPECT_FALSE(out.percussionLoaded());
    EXPECT_EQ(out.channelPreset(0), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(out.soundFontLoads(), 0);
    {
        auto player = makeMidiFilePlayer();
        EXPECT_EQ(player->open(song), kMciDriverLoad);
        EXPECT_FALSE(player->isOpen());
        EXPECT_EQ(player->play(), kMciNotOpen);
    }

    setFluidSynthLibraryName(fluidSynthLibraryName());
    ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
    EXPECT_EQ(out.soundFontLoads(), 1);
    EXPECT_TRUE(out.percussionLoaded()) << "percussion readied before the open still holds";
    out.shortMsg(shortMessage(0x90, 60, 110));
    QThread::msleep(250);
    out.shortMsg(shortMessage(0x80, 60, 0));
    out.close();
    EXPECT_GT(peakOf(dir.filePath(QStringLiteral("out.wav"))), 600) << "the output loaded on demand sounds";
    auto player = makeMidiFilePlayer();
    EXPECT_EQ(player->open(song), kMciOk);
}

// The synthesizer the start prepares comes with the silent kits on top: the
// first open that takes it over gives channel 9 no kit until percussion may
// sound, and the real kit when that was said before the open.
TEST(FluidSynthLibrary, TheStartsSynthesizerKeepsPercussionSilentUntilReadied) {
    if (!QFile::exists(FluidSynthOut::defaultSoundFont()))
        GTEST_SKIP() << "no General MIDI soundfont (package fluid-soundfont-gm)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<int, int> none{-1, -1}, piano{0, 0}, kit{128, 0};
    for (const bool readied : {false, true}) {
        FluidSynthOut::prepareAtStart();
        FluidSynthOut out;
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(dir.filePath(readied ? QStringLiteral("readied.wav") : QStringLiteral("silent.wav")));
        if (readied) out.readyPercussion();
        ASSERT_EQ(out.open(), kMidiOutOk) << qPrintable(out.lastError());
        EXPECT_EQ(out.soundFontLoads(), 1);
        EXPECT_EQ(out.percussionLoaded(), readied);
        EXPECT_EQ(out.channelPreset(9), readied ? kit : none) << readied;
        EXPECT_EQ(out.channelPreset(0), piano);
        out.reset();
        EXPECT_EQ(out.channelPreset(9), readied ? kit : none) << "after a reset, " << readied;
        if (!readied) {
            out.readyPercussion();
            EXPECT_EQ(out.channelPreset(9), kit);
        }
        out.close();
    }
}

// The sequencer module is found by every program of the build tree, the
// editor next to it and the others where it was built, and its port and
// input answer through the program's own objects.
TEST(RtMidiModule, IsFoundAndItsPortAndInputAnswer) {
    const RtMidiModule* module = rtMidiModule();
    ASSERT_NE(module, nullptr) << qPrintable(whyRtMidiFailed());
    EXPECT_EQ(module->version, kRtMidiModuleVersion);
    auto in = makeRtMidiIn();
    const QStringList devices = in->deviceNames();
    EXPECT_NE(in->open(int(devices.size()) + 5), kMidiInOk);
    EXPECT_FALSE(in->isOpen());
    in->start();
    EXPECT_FALSE(in->isStarted()) << "nothing to start while closed";
    AlsaSeqOut out(QStringLiteral("no port has this name"));
    EXPECT_NE(out.open(), kMidiOutOk);
    EXPECT_FALSE(out.lastError().isEmpty());
    EXPECT_FALSE(out.lastError().contains(QStringLiteral("module"))) << "the module's port answered: "
                                                                    << qPrintable(out.lastError());
}

}  // namespace
}  // namespace lumi
