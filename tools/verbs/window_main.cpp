// The main window and the windows it opens, for `lumitool window`.
#include "../lumitool.h"
#include "app/mainwindow.h"

LUMITOOL_WINDOW("Form1") {
    auto* w = new lumi::Form1;
    w->load();
    return w;
}
