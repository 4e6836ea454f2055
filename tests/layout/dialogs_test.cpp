// The key chooser, the composer and lyricist, free-text, bar-number style,
// part-label, start-page and line-settings dialogs, driven through their widgets.
#include "layout_test_support.h"

#include "editing/edithost.h"
#include "layout/small_dialogs.h"
#include "model/geometry.h"
#include "model/linemaps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

using namespace lumi;

// Fifteen buttons give the twelve codes 0 to 11, so the index cannot be worked back from the code:
// 1, 3 and 8 each belong to two buttons, as 3 does to buttons 13 and 4.
TEST(KeyButtons, GiveTheirKeyCodes) {
    const struct {
        int index, code;
    } cases[] = {{14, 2}, {13, 3}, {4, 3}, {3, 4}, {8, 5}, {7, 6}, {12, 7}, {11, 8},
                 {2, 8},  {1, 9},  {6, 10}, {5, 11}, {10, 0}, {9, 1}, {0, 1}};
    for (const auto& c : cases) EXPECT_EQ(keyButtonCode(c.index), c.code) << c.index;
}

TEST_F(LayoutTest, KeyChooserStoresWhereItsOpenerAsked) {
    setEditHost(nullptr);
    // A key that differs from the 11 chosen below, so that the store shows.
    model().Settings[S::ScoreKey] = 4;
    {
        model().Settings[S::KeyTarget] = 1;  // the live converter's settings
        KeyChooserDialog d;
        EXPECT_EQ(d.keyButton(5)->text(), QStringLiteral("1=A"));
        d.keyButton(5)->click();
        // For the converter the click on a key is enough: the dialog is closed without OK and the
        // 11 is stored.
        d.close();
        EXPECT_EQ(model().Settings[S::ScoreKey], 11);
    }
    {
        model().Settings[S::KeyTarget] = 0;  // the key tool
        KeyChooserDialog d;
        d.keyButton(5)->click();
        d.okButton()->click();
        // With KeyTarget 0 the choice goes to the edit host as the current degree. Button 5 has
        // code 11, as in the table above.
        EXPECT_EQ(editHost().currentDegree(), 11);
        EXPECT_EQ(model().Settings[S::ScoreKey], 11);
    }
    {
        KeyChooserDialog d;  // closed without a key: C
        d.reject();
        // Leaving without a choice does not keep the earlier 11 but sets 2, the code of button 14.
        EXPECT_EQ(editHost().currentDegree(), 2);
    }
}

TEST_F(LayoutTest, CreditsDialogFillsPromptsAndCancelKeepsThem) {
    Model& m = model();
    // The prompts are filled in only for empty texts, so both are emptied first.
    m.ComposerText.clear();
    m.LyricistText.clear();
    {
        CreditsDialog d;
        EXPECT_EQ(d.composerBox()->text(), QStringLiteral("作曲："));
        d.composerBox()->setText(QStringLiteral("作曲：李四"));
        d.cancelButton()->click();
    }
    // Cancel drops the typed name, but the prompt that filled the empty text stays in the model.
    EXPECT_EQ(m.ComposerText, QStringLiteral("作曲："));
    EXPECT_EQ(m.LyricistText, QStringLiteral("作詞："));
    CreditsDialog d;
    d.composerBox()->setText(QStringLiteral("作曲：李四"));
    d.okButton()->click();
    EXPECT_EQ(m.ComposerText, QStringLiteral("作曲：李四"));
}

TEST_F(LayoutTest, FreeTextWindowKeepsItsEntryOnOkAndLosesItOnClose) {
    TextEntryForm& f = form10();
    // The entry lives in form10() and outlasts any one window, so leftovers of an earlier use are
    // cleared first.
    f.unload();
    auto* w = new TextEntryWindow;
    // runAt does not return until the window is finished, so the typing and the click are queued
    // beforehand and run inside its event loop.
    QTimer::singleShot(0, w, [w] {
        w->textBox()->setPlainText(QStringLiteral("漸強\n第二行"));
        w->okButton()->click();
    });
    w->runAt(1500, 1500);
    // The stored text has CR LF line ends, where the text box uses a single line feed.
    EXPECT_EQ(f.Text1, QStringLiteral("漸強\r\n第二行"));
    EXPECT_FALSE(w->isVisible());
    // Cancel in its font dialog keeps the font; a choice is taken.
    f.FontName = QStringLiteral("DejaVu Sans");
    // The answer must be scripted before the click, because the font dialog is asked during it.
    files->scriptCancel(DialogKind::Font);
    w->fontButton()->click();
    EXPECT_EQ(f.FontName, QStringLiteral("DejaVu Sans"));
    files->scriptFont({QStringLiteral("DejaVu Serif"), 12, true, false});
    w->fontButton()->click();
    EXPECT_EQ(f.FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(f.FontSize, 12);
    // The close box empties the entry.
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->runAt(1500, 1500);
    EXPECT_TRUE(f.Text1.isEmpty());
    EXPECT_TRUE(f.FontName.isEmpty());
    // Neither OK nor the close box deletes the window, which is why it could be run twice; the
    // test owns it.
    delete w;
}

TEST_F(LayoutTest, BarNumberStyleTakesEffectAtOnce) {
    Model& m = model();
    m.BarNumbersShown = 1;
    // Stored the other way round from the check box: 0 means a box is drawn, so boxedBox starts
    // checked.
    m.BarNumberNoBox = 0;
    BarNumberStyleDialog d;
    EXPECT_TRUE(d.shownBox()->isChecked());
    EXPECT_TRUE(d.boxedBox()->isChecked());
    // No entry is selected at the start, whatever interval is stored.
    EXPECT_EQ(d.intervalList()->currentIndex(), -1);
    d.boxedBox()->click();
    EXPECT_EQ(m.BarNumberNoBox, 1);
    // Raises the signal of a user's choice directly, since setting the index from code would not
    // send activated. The index is stored as the interval.
    d.intervalList()->activated(1);
    EXPECT_EQ(m.BarNumberInterval, 1);
    d.intervalList()->activated(7);
    EXPECT_EQ(m.BarNumberInterval, 7);
    d.shownBox()->click();
    EXPECT_EQ(m.BarNumbersShown, 0);
    // A second dialog must read both switches back from the model, the box switch inverted again.
    BarNumberStyleDialog again;
    EXPECT_FALSE(again.boxedBox()->isChecked());
    EXPECT_FALSE(again.shownBox()->isChecked());
}

TEST_F(LayoutTest, PartLabelsFillWithoutLosingThemAndTypingStoresAtOnce) {
    Model& m = model();
    m.Settings[S::VoiceCount] = 2;
    m.VoiceLabels[0] = QStringLiteral("笛子");
    m.VoiceLabels[1] = QStringLiteral("二胡");
    PartLabelsDialog d;
    EXPECT_EQ(d.box(0)->text(), QStringLiteral("笛子"));
    EXPECT_EQ(d.box(1)->text(), QStringLiteral("二胡"));
    // Filling the first box must not write the still empty second one back over its label.
    EXPECT_EQ(m.VoiceLabels[1], QStringLiteral("二胡"));
    // There are boxes for 16 voices, but those past the voice count stay empty and locked.
    for (int i = 2; i < 16; ++i) {
        EXPECT_FALSE(d.box(i)->isEnabled()) << i;
        EXPECT_TRUE(d.box(i)->text().isEmpty()) << i;
    }
    EXPECT_EQ(d.label(15)->text(), QStringLiteral("聲部 16"));
    d.box(1)->setFocus();
    // With everything selected, the insertion replaces the old label instead of adding to it.
    d.box(1)->selectAll();
    d.box(1)->insert(QStringLiteral("琵琶"));  // as typed: textEdited
    EXPECT_EQ(m.VoiceLabels[1], QStringLiteral("琵琶"));
    d.close();
    EXPECT_EQ(m.VoiceLabels[1], QStringLiteral("琵琶"));
}

// Leading blanks are skipped, text after the number is ignored, and text without a number gives 0.
// Halves go to the even neighbour: 2.5 gives 2, while 3.5 gives 4.
TEST_F(LayoutTest, StartPageNumberReadsTheLeadingNumber) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12a", 12}, {"0", 0}, {"", 0}, {"abc", 0}, {" 7", 7}, {"2.5", 2}, {"3.5", 4}, {"-3", -3}};
    for (const auto& c : cases) EXPECT_EQ(pageNumberOfText(QString::fromUtf8(c.text)), c.value) << c.text;
    StartPageDialog d;
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("0"));
    d.textBox()->setText(QStringLiteral("12a"));
    // The number follows the text box before any button is pressed; Cancel then puts it to 0, and
    // OK leaves it.
    EXPECT_EQ(指定页码号(), 12);
    d.cancelButton()->click();
    EXPECT_EQ(指定页码号(), 0);
    StartPageDialog ok;
    ok.textBox()->setText(QStringLiteral("5"));
    ok.okButton()->click();
    EXPECT_EQ(指定页码号(), 5);
}

TEST_F(LayoutTest, LineSettingsDialogStoresTheRecordWhenClosed) {
    Model& m = model();
    BuildLineMaps();
    m.Settings[S::FirstVisibleRow] = 0;
    m.LineSettings[1].LineStaffGroup = 2;
    m.LineSettings[1].OwnSettings = 1;
    {
        LineSettingsDialog d(1);
        EXPECT_TRUE(d.groupBox(2)->isChecked());
        EXPECT_FALSE(d.groupBox(1)->isChecked());
        // The group boxes exclude each other like radio buttons, yet the checked one can be
        // cleared by a second click, which gives group 0.
        d.groupBox(3)->click();
        EXPECT_FALSE(d.groupBox(2)->isChecked());
        d.close();
    }
    EXPECT_EQ(m.LineSettings[1].LineStaffGroup, 3);
    {
        LineSettingsDialog d(1);
        d.groupBox(3)->click();  // the only checked box, unchecked
        d.close();
    }
    EXPECT_EQ(m.LineSettings[1].LineStaffGroup, 0);
    // With the group gone the line has nothing of its own left, so its OwnSettings mark is taken
    // back as well.
    EXPECT_EQ(m.LineSettings[1].OwnSettings, 0);
    {
        LineSettingsDialog d(2);
        d.spacingBar()->setValue(120);
        EXPECT_EQ(d.spacingLabel()->text(), QStringLiteral("120"));
        d.kindOption(1)->click();
        d.forceBox()->click();
        d.close();
    }
    EXPECT_EQ(m.LineSettings[2].ExtraSpacing, 120);
    // The extra spacing is added to the common line pitch, so a change here also changes the
    // height of the line's band.
    EXPECT_EQ(m.LineSettings[2].BandHeight, m.LinePitch + 120);
    EXPECT_EQ(m.LineSettings[2].HideLine, 1);
    EXPECT_EQ(m.LineSettings[2].GroupOverride, 1);
    EXPECT_EQ(m.LineSettings[2].OwnSettings, 1);
    // A text-line kind that the dialog cannot show is kept.
    m.LineSettings[3].HideLine = 2;
    {
        LineSettingsDialog d(3);
        d.close();
    }
    EXPECT_EQ(m.LineSettings[3].HideLine, 2);
}
