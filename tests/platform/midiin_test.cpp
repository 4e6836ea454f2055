#include <gtest/gtest.h>

#include "platform/midiin.h"

#include <atomic>
#include <thread>

namespace {

using namespace lumi;

TEST(MidiInTest, OnlyWellFormedChannelMessagesArePassedOn) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::optional<uint32_t> packed;
    };
    const Case cases[] = {
        {{0x90, 60, 100}, 0x90 | (60u << 8) | (100u << 16)},
        {{0x83, 61, 64}, 0x83 | (61u << 8) | (64u << 16)},
        {{0xB0, 7, 127}, 0xB0 | (7u << 8) | (127u << 16)},
        {{0xC2, 5}, 0xC2 | (5u << 8)},
        {{0xE0, 0, 64}, 0xE0 | (64u << 16)},
        {{0xF8}, std::nullopt},                    // timing clock
        {{0xFE}, std::nullopt},                    // active sensing
        {{0xF9}, std::nullopt},
        {{0xF0, 0x7E, 0x7F, 0xF7}, std::nullopt},  // system exclusive
        {{0x90, 200, 100}, std::nullopt},          // key above 127
        {{0x90, 60, 128}, std::nullopt},           // velocity above 127
        {{60, 100}, std::nullopt},                 // no status byte
        {{0x90, 60}, std::nullopt},                // cut short
        {{0xC0, 1, 2}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(packChannelMessage(c.bytes.data(), c.bytes.size()), c.packed);
}

TEST(MidiInTest, TheQueueHandsOverInOrderWithOneWakePerBatch) {
    InjectedMidiIn in({QStringLiteral("Keys")});
    std::atomic<int> wakes{0};
    in.queue().setWake([&] { ++wakes; });
    in.injectShort(0x403C90);  // not open: dropped
    EXPECT_EQ(in.queue().size(), 0u);
    ASSERT_EQ(in.open(0), kMidiInOk);
    in.injectShort(0x403C90);  // open but not started: dropped
    in.start();
    // A device thread floods clock and sensing between its notes.
    std::thread device([&] {
        for (int i = 0; i < 1000; ++i) {
            in.inject({0xF8});
            in.inject({0xFE});
            in.inject({0x90, static_cast<unsigned char>(i % 128), 1});
        }
    });
    device.join();
    EXPECT_EQ(wakes.load(), 1);
    const std::vector<uint32_t> got = in.queue().takeAll();
    ASSERT_EQ(got.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ((got[static_cast<size_t>(i)] >> 8) & 0x7F, static_cast<unsigned>(i % 128));
    in.injectShort(0x003C80);
    EXPECT_EQ(wakes.load(), 2);
    in.close();
    EXPECT_FALSE(in.isStarted());
}

TEST(MidiInTest, OpeningADeviceThatIsNotThereFails) {
    InjectedMidiIn in({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(in.open(2), kMidiInNoDevice);
    EXPECT_EQ(in.open(256), kMidiInNoDevice);
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(in.open(1), kMidiInOk);
    EXPECT_EQ(in.openIndex(), 1);
}

TEST(MidiInTest, AStoredDeviceIsFoundByNameBeforeNumber) {
    const QStringList names = {QStringLiteral("Midi Through:Midi Through Port-0 14:0"),
                               QStringLiteral("USB Keys:USB Keys MIDI 1 28:0"),
                               QStringLiteral("USB Keys:USB Keys MIDI 1 32:0")};
    EXPECT_EQ(findMidiInDevice(names, QStringLiteral("USB Keys:USB Keys MIDI 1 28:0"), 0), 1);
    // The port numbers changed since the last boot.
    EXPECT_EQ(findMidiInDevice(names, QStringLiteral("USB Keys:USB Keys MIDI 1 20:0"), 0), 1);
    EXPECT_EQ(findMidiInDevice(names, QStringLiteral("USB Keys:USB Keys MIDI 1 20:0"), 2), 2);
    // Gone, or nothing stored: no device, whatever the number says.
    EXPECT_EQ(findMidiInDevice(names, QStringLiteral("Other"), 1), -1);
    EXPECT_EQ(findMidiInDevice(names, QString(), 1), -1);
    EXPECT_EQ(findMidiInDevice({}, QStringLiteral("Other"), 0), -1);
}

TEST(MidiInTest, TheRealInputWithoutASequencerHasNoDevices) {
    auto in = makeRtMidiIn();
    // On a machine without /dev/snd/seq this is the no-device path; on one
    // with a sequencer the call must return as well.
    const QStringList names = in->deviceNames();
    if (names.isEmpty()) EXPECT_NE(in->open(0), kMidiInOk);
    EXPECT_NE(in->open(names.size() + 5), kMidiInOk);
    in->close();
}

}  // namespace
