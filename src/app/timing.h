// Start-up timing: with LUMISCORE_TIMING=1 the editor reports on stderr how
// long it took from the process's exec to the first paint of the score page;
// with "exit" it then ends at once (for timing many starts), and with
// "phases" it also reports when each step of the start ended.
#pragma once

namespace lumi {

// Called first thing in main.
void startTiming();
// Called by every paint of the page; reports once.
void pagePainted();
// Milliseconds since the kernel started the process (exec), -1 when unknown.
double msSinceExec();
// With LUMISCORE_TIMING=phases: one step of the start has ended.
void phaseMark(const char* what);

}  // namespace lumi
