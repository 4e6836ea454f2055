#include "clock.h"

namespace lumi {

namespace {
// Started during static initialisation so "since process start" holds even
// for the first caller that asks late.
ElapsedClock g_processClock;
std::shared_ptr<Clock> g_current;
}  // namespace

Clock& systemClock() { return g_current ? *g_current : g_processClock; }

void setSystemClock(std::shared_ptr<Clock> c) { g_current = std::move(c); }

}  // namespace lumi
