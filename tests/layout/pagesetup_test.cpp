// The page setup: its switches, paper and lines-per-page choices, the bars
// that move the page geometry, the fonts, and its window.
#include "layout_test_support.h"

#include "layout/layout_windows.h"
#include "model/model.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

using namespace lumi;

TEST_F(LayoutTest, SixteenKAndSixteenLinesExcludeEachOther) {
    SeZiWindowDialog w;
    PageSetupForm& f = seZiWindow();
    w.paperOption(1)->click();
    EXPECT_EQ(model().Settings[S::PaperSize], 1);
    // Choosing 16K also selects the first lines-per-page choice and locks the third, since 16
    // lines do not fit that paper.
    EXPECT_TRUE(w.linesOption(0)->isChecked());
    EXPECT_FALSE(w.linesOption(2)->isEnabled());
    EXPECT_EQ(model().PrintAdjust, (std::array<int32_t, 3>{-200, 0, -75}));
    w.paperOption(0)->click();
    EXPECT_TRUE(w.linesOption(1)->isEnabled());
    EXPECT_TRUE(w.linesOption(2)->isEnabled());
    w.linesOption(2)->click();
    EXPECT_EQ(model().Settings[S::LinesPerPage], 16);
    // The lock works from the other side as well: with 16 lines chosen, the 16K paper cannot be
    // picked until the lines change.
    EXPECT_FALSE(w.paperOption(1)->isEnabled());
    EXPECT_EQ(model().PrintAdjust[2], -630);
    w.linesOption(1)->click();
    EXPECT_TRUE(w.paperOption(1)->isEnabled());
    EXPECT_EQ(f.option2(), 1);
    EXPECT_EQ(model().PrintAdjust[2], -405);
}

TEST_F(LayoutTest, BarsMoveTheGeometryByDifferences) {
    Model& m = model();
    // The geometry before any bar moves; the checks below are differences from these values.
    const int left = m.LeftMargin, width = m.ColumnWidth, top = m.TopOffset;
    SeZiWindowDialog w;
    w.bar(PageBar::HScroll5)->setValue(15);
    EXPECT_EQ(m.ColumnWidth, width + 15);
    EXPECT_EQ(m.LeftMargin, left - 428);  // 15 x 57 / 2 = 427.5, halves to even
    EXPECT_EQ(w.barLabel(PageBar::HScroll5)->text(), QStringLiteral("15"));
    w.bar(PageBar::HScroll5)->setValue(0);
    EXPECT_EQ(m.ColumnWidth, width);
    // Going back to 0 must return exactly the rounded 428, or each move would leave the margin a
    // little further off.
    EXPECT_EQ(m.LeftMargin, left);
    w.bar(PageBar::HScroll2)->setValue(60);
    w.bar(PageBar::HScroll2)->setValue(30);
    // Only the change from 60 to 30 is applied, so the margin ends at +30 and not at +90.
    EXPECT_EQ(m.LeftMargin, left + 30);
    w.bar(PageBar::VScroll1)->setValue(-90);
    EXPECT_EQ(m.TopOffset, top - 90);
    EXPECT_EQ(m.Settings[PS::PageOffsetY], -90);
    // A new score takes the offsets back out.
    Newclear();
    EXPECT_EQ(m.LeftMargin, left);
    EXPECT_EQ(m.TopOffset, top);
}

TEST_F(LayoutTest, LoadedScoreKeepsItsOffsetsAndAppliesThem) {
    Model& m = model();
    const int left = m.LeftMargin, top = m.TopOffset;
    seZiWindow().setBar(PageBar::HScroll2, 45);
    seZiWindow().setBar(PageBar::VScroll1, 120);
    const QString score = path(QStringLiteral("offsets.mjp"));
    ASSERT_TRUE(SaveMus(score));
    // Takes the offsets out of the geometry, so that the +45 and +120 after loading can only come
    // from the file.
    Newclear();
    EXPECT_EQ(m.LeftMargin, left);
    ASSERT_NE(LoadMus(score), LoadResult::Failed);
    EXPECT_EQ(m.Settings[PS::PageOffsetX], 45);
    EXPECT_EQ(m.LeftMargin, left + 45);
    EXPECT_EQ(m.TopOffset, top + 120);
    EXPECT_EQ(seZiWindow().bar(PageBar::HScroll2), 45);
}

TEST_F(LayoutTest, CheckBoxesStoreInvertedAndCopyTheLyricsSwitch) {
    SeZiWindowDialog w;
    SettingsArray& s = model().Settings;
    w.check(0)->click();  // "顯示歌詞" off
    // A checked box is stored as 0 in a setting that says hidden or off, so unchecking writes 1.
    // This box writes two settings, which must agree.
    EXPECT_EQ(s[S::LineTextsHidden], 1);
    EXPECT_EQ(s[S::LyricsOff], 1);
    EXPECT_FALSE(w.check(0)->isChecked());
    // While the window loads, a click changes neither the stored value nor the box.
    s[PS::Loading] = 1;
    // Loading is set by hand to stand for the time when the window fills its own boxes.
    seZiWindow().setCheck(5, false);
    EXPECT_EQ(s[S::PageNumbersOff], 0);
    s[PS::Loading] = 0;
    w.check(5)->click();
    EXPECT_EQ(s[S::PageNumbersOff], 1);
}

TEST_F(LayoutTest, FontButtonsTakeTheChoiceAndCancelChangesNothing) {
    Model& m = model();
    // Copies, not references, so that they still hold the old fonts after the table changes.
    const FontSpec lyric = m.FontTable[1], digits = m.FontTable[2];
    files->scriptCancel(DialogKind::Font);
    seZiWindow().Command10_Click(1);
    EXPECT_EQ(m.FontTable[1], lyric);
    files->scriptFont({QString(), 14.4, true, false});
    seZiWindow().Command10_Click(1);
    EXPECT_EQ(m.FontTable[1].name, lyric.name);  // an empty name keeps the old one
    // The table keeps whole sizes: 14.4 becomes 14.
    EXPECT_EQ(m.FontTable[1].size, 14);
    EXPECT_EQ(m.FontTable[1].bold, 1);
    files->scriptFont({QStringLiteral("DejaVu Serif"), 30, false, false});
    seZiWindow().Command10_Click(2);
    EXPECT_EQ(m.FontTable[2].name, QStringLiteral("DejaVu Serif"));
    // Entry 2 takes the name from the dialog but not the 30 that came with it.
    EXPECT_EQ(m.FontTable[2].size, digits.size);  // the digit size stays
    EXPECT_EQ(files->unexpected(), 0);
}

TEST_F(LayoutTest, ClosingTheWindowLoadsItAgainFromSettings) {
    {
        SeZiWindowDialog w;
        w.bar(PageBar::VScroll3)->setValue(120);
        w.reject();
    }
    // Closing also discards the form behind the window, so the next window has to be built from
    // the settings.
    EXPECT_FALSE(seZiWindowExists());
    // Written straight into the model, past the bars and options: the new window shows -60 and the
    // choice for 12 lines only if it reads the settings afresh.
    model().Settings[S::LineTextOffsetY] = -60;
    model().Settings[S::LinesPerPage] = 12;
    SeZiWindowDialog again;
    EXPECT_EQ(again.bar(PageBar::VScroll3)->value(), -60);
    EXPECT_TRUE(again.linesOption(1)->isChecked());
}
