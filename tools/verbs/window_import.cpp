// The MIDI import's options window, for `lumitool window`.
#include "../lumitool.h"
#include "midiin/optionsdialog.h"

LUMITOOL_WINDOW("选择midi特性") { return new lumi::MidiOptionsDialog; }
