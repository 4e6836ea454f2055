// Start-up timing: with LUMISCORE_TIMING=1 the editor reports on stderr how
// long it took from the process's exec to the first paint of the score page.
#pragma once

namespace lumi {

// Called first thing in main.
void startTiming();
// Called by every paint of the page; reports once.
void pagePainted();
// Milliseconds since the kernel started the process (exec), -1 when unknown.
double msSinceExec();

}  // namespace lumi
