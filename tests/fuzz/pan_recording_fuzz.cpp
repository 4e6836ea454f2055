// Fuzz target of the keyboard's .pan recordings: whatever bytes the file
// holds, opening it never crashes; a refused file leaves the logs as they
// were, and an opened one saves to a file that opens to the same recording.
#include "fuzz_support.h"

#include "instruments/recording.h"

using namespace lumi;

namespace {

bool same(const PanRecording& a, const PanRecording& b) {
    auto eq = [](const std::vector<KeyRecord>& x, const std::vector<KeyRecord>& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].note != y[i].note || x[i].keyCode != y[i].keyCode || x[i].time != y[i].time ||
                x[i].message != y[i].message)
                return false;
        return true;
    };
    return a.drumSliderMode == b.drumSliderMode && a.melodyBlocks == b.melodyBlocks &&
           a.eventBlocks == b.eventBlocks && eq(a.melody, b.melody) && eq(a.events, b.events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::put(QStringLiteral("input.pan"), fuzz::bytesOf(data, size));
    CXJL_Click();
    const QByteArray empty = panFileBytes(currentRecording());
    if (!loadpiano(path)) {
        if (panFileBytes(currentRecording()) != empty) fuzz::broken("pan", "a refused file changed the logs");
        return 0;
    }
    const PanRecording opened = currentRecording();
    const QString again = fuzz::folder() + QStringLiteral("again.pan");
    if (!SAVEPIANO(again)) fuzz::broken("pan", "the recording cannot be saved");
    CXJL_Click();
    if (!loadpiano(again)) fuzz::broken("pan", "the saved recording does not open");
    if (!same(currentRecording(), opened)) fuzz::broken("pan", "the saved recording opens to another one");
    CXJL_Click();
    return 0;
}
