// The command and palette toolbars' packing: buttons edge to edge, with no
// frame, margin or spacing around them.
#pragma once

class QToolBar;

namespace lumi {

// Packs the toolbar and the buttons it has now (call it once they are all
// added).  The same look as the style sheet
// "QToolBar { spacing: 0px; padding: 0px; border: 0px; }
//  QToolButton { padding: 1px; margin: 0px; }" gives, through a style
// shared by every packed toolbar: a style sheet keeps its rules and their
// results for each of the three hundred buttons, 3 MB for as long as the
// editor runs.
void packToolBar(QToolBar* bar);

// Has the application's style make each toolbar extension icon once.  Every
// toolbar asks for its extension button's icon when it is made and again when
// it turns vertical, and the style reads the icon's pictures anew at each
// asking: a third of the time the window's fifteen toolbars take to build.
// The icons are the style's own; the buttons show them only when a toolbar
// is too short for its buttons.  Call once, after the application is made.
void shareToolBarExtensionIcons();

}  // namespace lumi
