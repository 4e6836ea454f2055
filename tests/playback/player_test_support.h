#pragma once

#include "playback/channels.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "platform/clock.h"
#include "platform/midiout.h"
#include "playback_test_support.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace lumi::test {

// The program-change hook of the settings markers, as the editor routes it.
struct PlayerServices : ModelServices {
    void SendProgramChanges(int part) override { lumi::SendProgramChanges(part); }
};

// The main window for the player: each turn of the message loop lets one
// millisecond of real time pass and runs what the test scheduled for it.
struct PlayerRig : PlayerView {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
    RecordingOut* out = nullptr;
    std::function<void(int64_t)> onTurn;
    int64_t turns = 0;
    std::vector<std::pair<int, int>> cursorMoves;  // item, x2
    std::vector<bool> cursorShows;
    int scroll = 0;

    PlayerRig() {
        setSystemClock(clock);
        auto o = std::make_unique<RecordingOut>(*clock);
        out = o.get();
        setMidiOut(std::move(o));
        midiOut().open();
        setServices(std::make_shared<PlayerServices>());
        setPlayerView(this);
    }
    ~PlayerRig() override {
        setPlayerView(nullptr);
        setServices(nullptr);
        setMidiOut(std::make_unique<NullOut>());
        setSystemClock(nullptr);
    }

    void yield() override {
        if (++turns > 5'000'000) throw std::runtime_error("the player does not end");
        clock->advance(1);
        if (onTurn) onTurn(clock->ms());
    }
    void showPlayCursors(bool visible) override { cursorShows.push_back(visible); }
    void setPlayCursorEnd(int item, int x2) override { cursorMoves.emplace_back(item, x2); }
    int scrollValue() const override { return scroll; }
    void setScrollValue(int v) override { scroll = v; }

    struct Note {
        int64_t ms;
        int channel, key, velocity;
    };
    // Delivered note-ons with a velocity.
    std::vector<Note> noteOns() const {
        std::vector<Note> r;
        for (const auto& m : out->messages())
            if ((msgStatus(m.msg) & 0xF0) == 0x90 && msgData2(m.msg) > 0)
                r.push_back({m.ms, int(msgStatus(m.msg) & 15), int(msgData1(m.msg)), int(msgData2(m.msg))});
        return r;
    }
    std::vector<int> keys() const {
        std::vector<int> r;
        for (const Note& n : noteOns()) r.push_back(n.key);
        return r;
    }
};

}  // namespace lumi::test
