// Texts as a score file can hold them: every text the user types or a file
// brings in is cut here, where it enters the model, so that what is saved
// reads back whole.
#pragma once

#include <QString>

namespace lumi {

// The longest start of text whose stored form (in the file's code page) takes
// at most room bytes; a character is never cut in half.  room defaults to the
// longest text the score reader accepts.
QString scoreText(const QString& text, qsizetype room = -1);
// The bytes text takes in a score file, its quotes left out.
qsizetype storedTextSize(const QString& text);

}  // namespace lumi
