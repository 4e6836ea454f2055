/*
 * Checks how a stored text cell is split at its tildes into text, font name, bold word and italic
 * word, and that joined fields split back into the same values. The complete flag tells whether
 * the cell had all its fields; short and empty cells still give whatever they hold.
 */
#include "model/textcell.h"

#include <gtest/gtest.h>

using namespace lumi;

TEST(TextCell, TheFontFieldsAreTheLastThreeSoATildeStaysInTheText) {
    const struct {
        const char* stored;
        const char* text;
        const char* font;
        const char* bold;
        bool complete;
    } cases[] = {
        {"abc~Arial~True~False~", "abc", "Arial", "True", true},
        {"a~b~Arial~False~True~", "a~b", "Arial", "False", true},
        {"~~Arial~False~False~", "~", "Arial", "False", true},
        {"line1\r\nline2~細明體~False~False~", "line1\r\nline2", "細明體", "False", true},
        // Not the four fields: read field by field from the front, as the drawing always did.
        {"abc~Arial~", "abc", "Arial", "", false},
        {"abc", "abc", "", "", false},
        {"", "", "", "", false},
    };
    for (const auto& c : cases) {
        const SplitTextCell s = splitTextCell(QString::fromUtf8(c.stored));
        EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << c.stored;
        EXPECT_EQ(s.fontName, QString::fromUtf8(c.font)) << c.stored;
        EXPECT_EQ(s.boldWord, QString::fromUtf8(c.bold)) << c.stored;
        EXPECT_EQ(s.complete, c.complete) << c.stored;
    }
    // The text has a tilde of its own. Only taking the fields from the end brings x~y back whole;
    // from the front the text would be x and the font y.
    const TextCellFields f{QStringLiteral("x~y"), QStringLiteral("Arial"), true, false};
    const SplitTextCell back = splitTextCell(joinTextCell(f));
    EXPECT_EQ(back.text, f.text);
    EXPECT_EQ(back.fontName, f.fontName);
    // The bools come back as words: the split hands over the stored text and parses nothing.
    EXPECT_EQ(back.boldWord, QStringLiteral("True"));
    EXPECT_EQ(back.italicWord, QStringLiteral("False"));
}
