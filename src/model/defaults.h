// The program defaults, set once at start before the settings file is read.
#pragma once

namespace lumi {

void InitGlobals();

}  // namespace lumi
