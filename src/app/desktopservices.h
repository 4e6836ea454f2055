// The services of the running editor that reach the desktop: message boxes,
// the network and the browser.  Installed once at start; tests install
// their doubles instead.
#pragma once

namespace lumi {
void installDesktopServices();
}
