// The electronic keyboard's windows for `lumitool window`: the keyboard, its
// beat-velocity window and the converter settings window.
#include "../lumitool.h"
#include "instruments/converter_window.h"
#include "instruments/keyboard.h"
#include "instruments/keyboard_window.h"
#include "model/model.h"

LUMITOOL_WINDOW("FORMDZQ") {
    // The keyboard defaults of the start routine, then the window's own load.
    lumi::预定();
    return lumi::loadKeyboardWindow();
}

LUMITOOL_WINDOW("Form7") {
    lumi::预定();
    if (lumi::model().Settings[lumi::K::VelocityEditMetre] == 0) lumi::model().Settings[lumi::K::VelocityEditMetre] = 4;
    return new lumi::Form7;
}

LUMITOOL_WINDOW("Form4") {
    auto* w = new lumi::Form4;
    w->load();
    return w;
}
