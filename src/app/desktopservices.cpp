#include "desktopservices.h"

#include "platform/net.h"
#include "platform/qtprompts.h"

namespace lumi {

void installDesktopServices() {
    setPrompts(std::make_shared<QtPrompts>());
    setNet(std::make_shared<QtNet>());
    setShell(std::make_shared<DesktopShell>());
}

}  // namespace lumi
