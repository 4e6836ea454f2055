// Fuzz target of the score reader: whatever bytes a score file holds, reading
// them never crashes or hangs, what was read saves to a file that reads back
// whole and saves to the same bytes, and playback and export of it end.
//
// Built with clang's libFuzzer (see DEVELOPERS.md); the same entry point runs
// over the corpus in tests/fuzz/corpus as a regression test in every build.
#include "model/defaults.h"
#include "model/linemaps.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/geometry.h"
#include "platform/prompts.h"
#include "playback/compiler.h"
#include "playback/smfwriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace lumi;

namespace {

// Boxes the reader and writer show are answered and forgotten.
struct QuietPrompts : Prompts {
    PromptAnswer ask(const QString&, const QString&, PromptButtons, PromptIcon, int) override {
        return PromptAnswer::Ok;
    }
};

void freshScore() {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
}

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "score reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        setPrompts(std::make_shared<QuietPrompts>());
        return true;
    }();
    (void)once;
    freshScore();
    const LoadResult r = loadScoreBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) return 0;

    // What the editor does next with a score it opened.
    BuildLineMaps();
    ResetLineHeights();
    model().Settings[S::MarkerCount] = 0;
    NumberSettingsMarkers();
    for (int line = 0; line <= 3; ++line)
        for (int column = 0; column <= 59; ++column) (void)ColumnToX(column, line);
    for (int row = 0; row <= 3; ++row) (void)LayerToY(23, row);

    // A saved file reads back whole and saves to the same bytes (one round to
    // settle what a damaged file leaves, such as settings record 0).
    const QByteArray saved = scoreFileBytes();
    freshScore();
    if (loadScoreBytes(saved) != LoadResult::Loaded) broken("a saved score does not read back whole");
    const QByteArray again = scoreFileBytes();
    freshScore();
    if (loadScoreBytes(again) != LoadResult::Loaded) broken("a resaved score does not read back whole");
    if (scoreFileBytes() != again) broken("a resaved score saves to other bytes");

    // Playback's compile and the export end, with or without a reported failure.
    try {
        CompilePlayback();
    } catch (const VbError&) {
    }
    try {
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        (void)BuildMidiFileBytes();
    } catch (const VbError&) {
    }
    return 0;
}
