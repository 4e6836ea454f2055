// The inner format of a text cell (code 90): four fields, each ended by "~":
// the text, the font name, and the bold and italic words ("True"/"False").
// The font fields are read from the end, so a "~" typed in the text itself
// stays part of the text and never shifts the font fields.
#pragma once

#include <QString>

namespace lumi {

// The size a text cell gets when no size was chosen: the page's text size.
constexpr int kDefaultTextCellSize = 9;

struct TextCellFields {
    QString text;
    QString fontName;
    bool bold = false;
    bool italic = false;
};

// The stored form: text~font~bold~italic~.
QString joinTextCell(const TextCellFields& f);

// The fields of a stored text.  `complete` is false when the text does not
// end in four fields; then `text` is all before the first "~" (or the whole
// text without one) and the font fields are what follows, field by field.
struct SplitTextCell {
    QString text;
    QString fontName, boldWord, italicWord;
    bool complete = false;
};
SplitTextCell splitTextCell(const QString& stored);

}  // namespace lumi
