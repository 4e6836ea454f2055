// The jukebox for `lumitool window Form2`: it lists the MIDI files of the
// folder the tool was started in, as the editor's first opening does.
#include "../lumitool.h"
#include "instruments/jukebox_window.h"

LUMITOOL_WINDOW("Form2") {
    lumi::JukeboxPreload();
    auto* w = new lumi::Form2(nullptr);
    w->Form_Load();
    return w;
}
