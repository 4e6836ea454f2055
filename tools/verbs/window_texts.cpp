// The about box for `lumitool window frmAbout`.
#include "../lumitool.h"
#include "texts/about.h"

LUMITOOL_WINDOW("frmAbout") {
    auto* w = new lumi::frmAbout;
    w->Form_Load();
    return w;
}
