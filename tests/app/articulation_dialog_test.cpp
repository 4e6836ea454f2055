/*
 * Moves the articulation dialog's slider once for each of four kinds, then checks the stored
 * setting, the label and two derived factors.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include "app/articulation_dialog.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"

using namespace lumi;

TEST(ArticulationDialog, EveryMoveOfTheSliderIsStored) {
    resetModel();
    InitMessageTable();
    InitGlobals();
    // Kinds 1 and 2 store tenths, so position 17 gives 1.7; kinds 3 and 4 store the position
    // itself, shown as eighths.
    const struct {
        int kind;
        int moveTo;
        int index;
        float stored;
        const char* shown;
    } cases[] = {{1, 17, S::AccentAdjust, 1.7f, "1.7"}, {2, 20, S::FermataAdjust, 2.0f, "2"},
                 {3, 5, S::StaccatoAdjust, 5.0f, "5/8"}, {4, 8, S::GateAdjust, 8.0f, "8/8"}};
    for (const auto& c : cases) {
        model().Settings[S::FineAdjustKind] = static_cast<float>(c.kind);
        ArticulationDialog dialog;
        dialog.findChild<QScrollBar*>()->setValue(c.moveTo);
        EXPECT_FLOAT_EQ(model().Settings[c.index], c.stored) << c.kind;
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QString::fromLatin1(c.shown)) << c.kind;
    }
    // The factors outlive the dialogs in the model: 5/8 is 0.625 and 8/8 is 1.
    EXPECT_FLOAT_EQ(model().Settings[S::StaccatoFactor], 5.0f / 8);
    EXPECT_FLOAT_EQ(model().Settings[S::GateFactor], 1.0f);
}
