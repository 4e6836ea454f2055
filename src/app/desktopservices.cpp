/*
 * Puts the Qt and desktop implementations behind the prompt, network, shell and help services the
 * program calls through.
 */
#include "desktopservices.h"

#include "platform/help.h"
#include "platform/net.h"
#include "platform/qtprompts.h"

namespace lumi {

void installDesktopServices() {
    setPrompts(std::make_shared<QtPrompts>());
    setNet(std::make_shared<QtNet>());
    setShell(std::make_shared<DesktopShell>());
    setHelp(std::make_shared<DesktopHelp>());
}

}  // namespace lumi
