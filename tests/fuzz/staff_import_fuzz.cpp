// Fuzz target of the staff-notation import (.mus): whatever bytes the file
// holds, the import never crashes or hangs, a refused file leaves the score
// untouched, and what it imported saves to a file that reads back whole.
#include "fuzz_support.h"

#include "midiin/staffimport.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::put(QStringLiteral("staff.mus"), fuzz::bytesOf(data, size));
    fuzz::freshScore();
    const QByteArray before = scoreFileBytes();
    const StaffImport r = LoadStaffFile(path);
    if (r.result == StaffImportResult::Refused) {
        if (scoreFileBytes() != before) fuzz::broken("staff import", "a refused file changed the score");
        return 0;
    }
    fuzz::requireScoreReadsBack("staff import");
    return 0;
}
