#include "channels.h"

#include "model/model.h"
#include "platform/midiout.h"
#include "player.h"

#include <algorithm>

namespace lumi {

namespace {

// Programs beyond 0..127 come only from damaged files; the device sees the low seven bits.
void sendProgram(int program, int channel) {
    midiOut().shortMsg(shortMessage(0xC0u + static_cast<unsigned>(channel & 15), static_cast<unsigned>(program) & 0x7Fu));
}

int16_t channelOf(int part) {
    PlayerState& ps = playerState();
    const int q = part + 1;
    return q >= 0 && q <= 20 ? ps.PartChannel[static_cast<size_t>(q)] : int16_t{0};
}

}  // namespace

bool ScoreUsesPercussion() {
    Model& m = model();
    const SettingsArray& s = m.Settings;
    if (s.whole(S::VoiceCount) >= 10) return true;
    for (int k = 0; k <= 15; ++k)
        if (s.whole(S::DrumFlag(k)) == 1) return true;
    // A part the score's start or a later bar's settings make percussion:
    // its drums must be ready before that bar sounds, not read when it does.
    const int numbered = std::min(s.wholeIn(S::MarkerCount, 0, kMarkerLast), kMarkerLast);
    for (int n = 0; n <= numbered; ++n) {
        SettingsRecord& r = m.SettingsMarkers[n];
        if (r.OwnSettings() != 1) continue;
        for (int k = 0; k <= 15; ++k)
            if (r.DrumFlags(k) == 1) return true;
    }
    return false;
}

void ReadyPercussionIfUsed(MidiOut& out) {
    if (ScoreUsesPercussion()) out.readyPercussion();
}

int16_t SendProgramChanges(int part) {
    ReadyPercussionIfUsed(midiOut());
    const SettingsArray& s = model().Settings;
    PlayerState& ps = playerState();
    const bool allSixteen = s.whole(S::VoiceCount) == 16;
    int drum = 0;
    for (int k = 0; k <= 15; ++k) {
        auto& ch = ps.PartChannel[static_cast<size_t>(k + 1)];
        ch = static_cast<int16_t>(k);
        if (s.whole(S::DrumFlag(k)) == 1) {
            ch = 9;
            drum = k + 1;
        }
        sendProgram(s.whole(S::PartProgram(k)), ch);
        if (drum != 0 && allSixteen) {
            // Channel 9 is taken by the percussion part: the parts between it and
            // part 10 slide into the channel it left free.
            for (int p = 1; p <= 16; ++p) {
                int moved = -1;
                if (drum < 10 && p > drum && p <= 10) moved = p - 2;
                if (drum > 10 && p >= 10 && p < drum) moved = p;
                if (moved < 0) continue;
                ps.PartChannel[static_cast<size_t>(p)] = static_cast<int16_t>(moved);
                sendProgram(s.whole(S::PartProgram(p - 1)), moved);
            }
        }
    }
    // The tenth part sent its program on channel 9 before it was moved off it; the
    // percussion channel keeps the drum part's.
    if (drum != 0) sendProgram(s.whole(S::PartProgram(drum - 1)), 9);
    return channelOf(part);
}

int16_t MapChannels(int part) {
    const SettingsArray& s = model().Settings;
    PlayerState& ps = playerState();
    for (int k = 0; k <= 15; ++k)
        ps.PartChannel[static_cast<size_t>(k + 1)] = static_cast<int16_t>(s.whole(S::DrumFlag(k)) == 1 ? 9 : k);
    return channelOf(part);
}

}  // namespace lumi
