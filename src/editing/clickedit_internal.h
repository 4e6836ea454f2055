// Shared by the frame of the click edit and its tool branches.
#pragma once

#include "clickedit.h"
#include "model/model.h"

namespace lumi::clickedit {

// Settings indices of the click edit that the model's index table does not name.
namespace E {
constexpr int SpriteHalfWidth = 40;
constexpr int SpriteHalfHeight = 41;
constexpr int OctaveChoice = 1110;
constexpr int DurationChoice = 1112;
constexpr int ChordAwayFromRow = 1134;
constexpr int DragPicked = 1225;
constexpr int InsertMode = 1246;
constexpr int FreeLineStateBase = 1250;
constexpr int TiePitchCheckOff = 1601;
constexpr int LastPercussionKey = 1033;
}  // namespace E

// One dispatch: the clicked cell and what the frame found on the way.
struct Dispatch {
    int column = 0, row = 0, line = 0;
    int displayRow = 0;
    bool newNote = false;
    int clickedRow = 0;
    bool selectionCleared = false;
    bool symbolErased = false;
    int part = 0;
    int rowPitch = 0;
};

// How a branch ends: through the glyph stamp, or having repainted (or
// refused) on its own.
enum class Ending { Stamp, Done };

int toolValue();
int setting(int index);
void setSetting(int index, double value);
ScoreCell& cell(int column, int row, int line);
int16_t codeAt(int column, int row, int line);

Ending eraseBlank(const Dispatch& d);
Ending eraseJoiningMarks(const Dispatch& d);
// The two-click marks and the palette symbols; nullopt when the click goes on to the tool branches.
std::optional<Ending> spanMarks(Dispatch& d);
Ending toolBranch(Dispatch& d);

// Semitones above the degree below 1 of a degree bit (so degree 1 gives 1);
// 0 for the rest; -1 for a byte that is no degree.
int degreeSemitone(uint8_t degree);

}  // namespace lumi::clickedit
