// The main window and the windows it opens, for `lumitool window`.
#include "../lumitool.h"
#include "app/articulation_dialog.h"
#include "app/exporttexts_dialog.h"
#include "app/mainwindow.h"
#include "app/pan_dialog.h"
#include "app/voicesettings_dialog.h"
#include "editing/tooldialogs_qt.h"
#include "model/model.h"

LUMITOOL_WINDOW("Form1") {
    auto* w = new lumi::Form1;
    w->load();
    return w;
}

LUMITOOL_WINDOW("OpenDlg") {
    auto* w = new lumi::OpenDlg;
    w->Form_Load();
    return w;
}

LUMITOOL_WINDOW("Formbanquan") { return new lumi::ExportTextsDialog; }

LUMITOOL_WINDOW("Form3") { return new lumi::PanDialog; }

// The articulation window as the accent item opens it.
LUMITOOL_WINDOW("form6") {
    lumi::model().Settings[lumi::S::FineAdjustKind] = 1;
    return new lumi::ArticulationDialog;
}

LUMITOOL_WINDOW("Form9") { return lumi::makeGraceNoteWindow(nullptr); }

LUMITOOL_WINDOW("设置跳转") { return lumi::makeJumpPicker(nullptr); }
