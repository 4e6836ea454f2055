// The articulation window's values: what each kind's slider shows and stores.
#include <gtest/gtest.h>

#include "model/model_test_support.h"
#include "playback/articulation.h"

using namespace lumi;

namespace {

// The kind travels through Settings as a float and load() picks it up from there, so it has to be
// stored before the load. Only the kind is changed; the values a test has put into Settings stay
// for load() to find.
ArticulationValues open(int kind) {
    model().Settings[S::FineAdjustKind] = static_cast<float>(kind);
    ArticulationValues w;
    w.load();
    return w;
}

TEST(ArticulationValues, EachKindOpensOnItsStoredValue) {
    struct Case {
        int kind;
        const char* button;
        int min, max, value;
        const char* label;
    } cases[] = {
        {1, "重音记号调整", 10, 20, 11, "1.1"},
        {2, "延长记号调整", 10, 20, 15, "1.5"},
        {3, "断音记号调整", 1, 8, 3, "3/8"},
        {4, "普通音符演奏时间", 1, 8, 7, "7/8"},
        {0, "重音記號調整", 10, 20, 10, "0.5"},
    };
    // Every case starts from fresh settings, so the expected numbers are the defaults and no kind
    // sees what an earlier one left.
    for (const Case& k : cases) {
        startFresh();
        ArticulationValues w = open(k.kind);
        EXPECT_EQ(w.caption(), QStringLiteral("精心調節"));
        EXPECT_EQ(w.buttonText(), QString::fromUtf8(k.button)) << k.kind;
        EXPECT_EQ(w.slider().min, k.min) << k.kind;
        EXPECT_EQ(w.slider().max, k.max) << k.kind;
        EXPECT_EQ(w.slider().value, k.value) << k.kind;
        EXPECT_EQ(w.label(), QString::fromUtf8(k.label)) << k.kind;
    }
    // Opening stores nothing new.
    EXPECT_EQ(model().Settings[S::StaccatoAdjust], 3);
    // The factor is the slider's count of eighths: 3 / 8 = 0.375.
    EXPECT_FLOAT_EQ(model().Settings[S::StaccatoFactor], 0.375f);
}

// Kinds 1 and 2 slide in tenths, so 20 is stored as 2; kind 4 slides in eighths, so 8 gives the
// factor 8 / 8 = 1.
TEST(ArticulationValues, MovingTheSliderStoresAtOnce) {
    startFresh();
    ArticulationValues fermata = open(2);
    fermata.moveTo(20);
    EXPECT_EQ(model().Settings[S::FermataAdjust], 2);
    EXPECT_EQ(fermata.label(), QStringLiteral("2"));

    ArticulationValues gate = open(4);
    gate.moveTo(8);
    EXPECT_EQ(model().Settings[S::GateAdjust], 8);
    EXPECT_EQ(model().Settings[S::GateFactor], 1);
    EXPECT_EQ(gate.label(), QStringLiteral("8/8"));

    // A page is five steps: 11 goes to 16, and the next page would reach 21 but stops at the
    // maximum of 20.
    ArticulationValues accent = open(1);
    accent.pageBy(1);
    EXPECT_EQ(accent.slider().value, 16);
    EXPECT_FLOAT_EQ(model().Settings[S::AccentAdjust], 1.6f);
    accent.pageBy(1);
    EXPECT_EQ(accent.slider().value, 20);
}

TEST(ArticulationValues, AStoredValueOutsideTheRangeIsShownLimitedAndKept) {
    startFresh();
    model().Settings[S::AccentAdjust] = 0.5f;
    ArticulationValues w = open(1);
    EXPECT_EQ(w.slider().value, 10);
    EXPECT_EQ(w.label(), QStringLiteral("0.5"));
    EXPECT_FLOAT_EQ(model().Settings[S::AccentAdjust], 0.5f);
    // The step starts from the limited slider position 10, not from the stored 0.5, so it stores
    // 11 tenths and not 6.
    w.stepBy(1);
    EXPECT_FLOAT_EQ(model().Settings[S::AccentAdjust], 1.1f);

    model().Settings[S::StaccatoAdjust] = 12;
    ArticulationValues s = open(3);
    EXPECT_EQ(s.slider().value, 8);
    EXPECT_EQ(model().Settings[S::StaccatoAdjust], 12);
}

}  // namespace
