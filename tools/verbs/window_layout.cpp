// The page layout's windows and the option dialogs, for `lumitool window`.
#include "../lumitool.h"
#include "layout/layout_windows.h"
#include "layout/small_dialogs.h"

LUMITOOL_WINDOW("SeZiWindow") { return new lumi::SeZiWindowDialog; }

// The preview of the current score's first page.
LUMITOOL_WINDOW("printshow") { return new lumi::PrintShowWindow; }

// The line settings of the first shown row.
LUMITOOL_WINDOW("行设置Dialog") { return new lumi::LineSettingsDialog(0); }

LUMITOOL_WINDOW("Form8") { return new lumi::KeyChooserDialog; }

LUMITOOL_WINDOW("Sezi2") { return new lumi::CreditsDialog; }

LUMITOOL_WINDOW("Form10") { return new lumi::TextEntryWindow; }

LUMITOOL_WINDOW("小节号风格") { return new lumi::BarNumberStyleDialog; }

LUMITOOL_WINDOW("音色标记") { return new lumi::PartLabelsDialog; }

LUMITOOL_WINDOW("指定页码") { return new lumi::StartPageDialog; }
