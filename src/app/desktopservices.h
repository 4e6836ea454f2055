// The services of the running editor that reach the desktop: message boxes,
// the network, the browser and the help page.  Installed once at start; tests install
// their doubles instead.
#pragma once

namespace lumi {
void installDesktopServices();
}
