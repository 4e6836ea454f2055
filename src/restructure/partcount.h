// The number of parts per system: setting it without moving a cell (the
// part-count menu) and converting a score to more parts with every line moved
// to its place in the wider systems (the conversion menu).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace lumi {

// The windows a set-up touches.  The defaults do nothing, which is what a run
// without windows needs; the editor installs the main window's.
class PartCountHost {
public:
    virtual ~PartCountHost() = default;
    // Hides the main window and switches its timer off; the playback-settings
    // window shows it again when it closes.
    virtual void hideMainWindow() {}
    // The per-part playback-settings window at the settings of the score's
    // start (slider 0, its load run again), shown modeless.
    virtual void openPlaybackSettings() {}
};
// A host made of callbacks; an empty one does nothing.
class CallbackPartCountHost : public PartCountHost {
public:
    CallbackPartCountHost(std::function<void()> hide, std::function<void()> open)
        : hide_(std::move(hide)), open_(std::move(open)) {}
    void hideMainWindow() override {
        if (hide_) hide_();
    }
    void openPlaybackSettings() override {
        if (open_) open_();
    }

private:
    std::function<void()> hide_, open_;
};
PartCountHost& partCountHost();
void setPartCountHost(std::shared_ptr<PartCountHost> h);

// Sets the number of parts per system to `目标声部` ("target part count",
// 1..16) after the question of Sezisfbu; a confirmed change removes every
// bar-row sign and empties the undo rings.  Ends with the playback-settings
// window, also when the count is unchanged.  (Chinese name: "set several parts".)
void 设置多声部(int32_t 目标声部);

// 1 when `Yuan` ("original") already is the part count (nothing is asked),
// 2 when the user confirms the change, 0 when the user declines.
int Sezisfbu(int32_t Yuan);

// Empties both undo rings, removes every bar-row sign of lines 0 to the last
// line and marks the score modified.
void Clearxiaojix();

// Converts the score from `sou` ("source") parts per system to `Tage`
// ("target") parts: part p of system k, line k*sou + p, becomes line
// k*Tage + p.  Only conversions to more parts run; any other request changes
// nothing, and a conversion whose result would not fit the line tables
// changes nothing and says so in a box.
void Changesfbu(float sou, int16_t Tage);

// What the box says when the converted score would have more lines than the
// editor holds.
QString conversionTooLongMessage(int target);

// The conversion menu's item for `target` parts is enabled (nxzh_Click).
bool conversionEnabled(int target);

}  // namespace lumi
