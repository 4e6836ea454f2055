// Fuzz target of the Standard MIDI File import: whatever bytes a .mid file
// holds, the import never crashes or hangs, and a score it placed saves to a
// file that reads back whole.
#include "fuzz_support.h"

#include "midiin/midiimport.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::put(QStringLiteral("song.mid"), fuzz::bytesOf(data, size));
    fuzz::freshScore();
    setMidiImportWindows(nullptr);
    resetMidiImportState();
    const MidiImportOutcome out = ImportMidiFile(path);
    if (out.placed) fuzz::requireScoreReadsBack("SMF import");
    resetMidiImportState();
    return 0;
}
