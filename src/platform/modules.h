// The program's own modules (the sequencer's, the network's): shared
// libraries beside the editor that it loads when they are first needed.
#pragma once

#include <QString>
#include <QStringList>

namespace lumi {

// The entry point `entry` of the module `fileName`, looked for next to the
// program, then at `builtPath` (where the build put it: the test programs
// and the tools run from folders of their own).  Nullptr when no candidate
// loads or has the entry; each failure's reason joins `failures`.  A module
// once loaded stays loaded.
void* moduleEntry(const char* fileName, const char* builtPath, const char* entry, QStringList* failures);

}  // namespace lumi
