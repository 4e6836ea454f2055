// The sockets behind QtNet, built as a module of its own (lumiscore-net.so,
// next to the editor) that the program loads at the first request, so that
// Qt's network library is not loaded and relocated at every start.
#pragma once

#include "net.h"

namespace lumi {

// What the module's one entry point gives.
struct NetModule {
    int version;  // kNetModuleVersion of the module's build
    Net* (*newNet)(int timeoutMs, qint64 maxBytes);
};
constexpr int kNetModuleVersion = 1;
#define LUMI_NET_MODULE_ENTRY "lumi_net_module"

// Loads the module once (UI thread); nullptr when it is missing or of another
// build.  Looked for next to the program, then where the build put it.
const NetModule* netModule();

}  // namespace lumi
