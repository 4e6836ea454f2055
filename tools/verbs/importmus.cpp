// lumitool importmus IN.mus OUT.mjp: the staff-notation import without its
// dialogs, then a save.
#include <cstdio>

#include "../lumitool.h"
#include "midiin/staffimport.h"
#include "model/scorefile.h"

LUMITOOL_VERB("importmus", "importmus IN.mus OUT.mjp  import a staff-notation file (\"wxp#\") and save it as a score") {
    if (args.size() != 2) return lumitool::kUsage;
    const lumi::StaffImport r = lumi::LoadStaffFile(args[0]);
    if (!r.message.isEmpty()) std::fprintf(stderr, "%s\n", r.message.toUtf8().constData());
    if (r.result == lumi::StaffImportResult::Refused) return 1;
    if (!lumi::SaveMus(args[1])) return 3;
    return r.result == lumi::StaffImportResult::Imported ? 0 : 1;
}
