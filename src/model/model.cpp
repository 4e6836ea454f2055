/*
 * Holds the one process-wide Model and its ModelServices in function-local statics, built on first
 * use, and checks the indices into the flat repeat and line-text tables.
 */
#include "model.h"

namespace lumi {

Model::Model() {
    ScoreGrid.create(FirstColumn - 2, ColumnLimit + 2, -15, 33);
    UndoRing.resize(31);
    RedoRing.resize(31);
}

RepeatEntry& Model::repeatEntry(int a, int b, int c, int d) {
    if (a < 0 || a > 12 || b < 0 || b > 66 || c < 0 || c > 2 || d < 0 || d > 16)
        throw VbError(VbErr::Subscript, "repeat table index");
    // The last index runs fastest: (0, 0, 1, 2) is entry 19, and (12, 66, 2, 16) is 44420, the
    // last of 44421.
    return RepeatTable[static_cast<size_t>(((a * 67 + b) * 3 + c) * 17 + d)];
}

QString& Model::lineText(int line) {
    const int i = line + 10;
    if (i < 0 || i >= static_cast<int>(LineTexts.size())) throw VbError(VbErr::Subscript, "line text index");
    return LineTexts[static_cast<size_t>(i)];
}

static std::unique_ptr<Model>& modelStore() {
    static std::unique_ptr<Model> m = std::make_unique<Model>();
    return m;
}

Model& model() { return *modelStore(); }
// References obtained from model() before this call dangle afterwards.
void resetModel() { modelStore() = std::make_unique<Model>(); }

static std::shared_ptr<ModelServices>& servicesStore() {
    static std::shared_ptr<ModelServices> s = std::make_shared<ModelServices>();
    return s;
}
ModelServices& services() { return *servicesStore(); }
void setServices(std::shared_ptr<ModelServices> s) {
    // A null argument brings back the do-nothing services, so services() still has an object to
    // return.
    servicesStore() = s ? std::move(s) : std::make_shared<ModelServices>();
}

}  // namespace lumi
