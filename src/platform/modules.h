// The program's own modules (the sequencer's, the network's): shared
// libraries beside the editor that it loads when they are first needed.
#pragma once

#include <QString>
#include <QStringList>

namespace lumi {

// The entry point `entry` of the module `fileName`, looked for next to the
// program, then at `builtPath` (where the build put it: the test programs
// and the tools run from folders of their own).  The first candidate that
// loads, has the entry and that `accepts` takes (a module of this build)
// gives it; nullptr when none does, and each failure's reason joins
// `failures`.  A module once loaded stays loaded.
void* moduleEntry(const char* fileName, const char* builtPath, const char* entry, bool (*accepts)(void* entry),
                  QStringList* failures);

}  // namespace lumi
