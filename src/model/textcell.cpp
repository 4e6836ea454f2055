#include "textcell.h"

#include "scorefile.h"
#include "scoretext.h"

#include <QStringList>

namespace lumi {

QString joinTextCell(const TextCellFields& f) {
    auto word = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    const QString t = QStringLiteral("~");
    const QString fields = t + scoreText(f.fontName, 4096) + t + word(f.bold) + t + word(f.italic) + t;
    // The text gives way, so the font fields always come back.
    return scoreText(f.text, kMaxScoreStringBytes - storedTextSize(fields)) + fields;
}

SplitTextCell splitTextCell(const QString& stored) {
    SplitTextCell s;
    const QChar sep = QLatin1Char('~');
    // The last four separators end the four fields: ends[0] the italic word, ends[3] the text.
    if (stored.endsWith(sep)) {
        qsizetype ends[4] = {stored.size() - 1, -1, -1, -1};
        for (int k = 1; k < 4 && ends[k - 1] > 0; ++k) ends[k] = stored.lastIndexOf(sep, ends[k - 1] - 1);
        if (ends[3] >= 0) {
            s.text = stored.left(ends[3]);
            s.fontName = stored.mid(ends[3] + 1, ends[2] - ends[3] - 1);
            s.boldWord = stored.mid(ends[2] + 1, ends[1] - ends[2] - 1);
            s.italicWord = stored.mid(ends[1] + 1, ends[0] - ends[1] - 1);
            s.complete = true;
            return s;
        }
    }
    const QStringList parts = stored.split(sep);
    s.text = parts.value(0);
    s.fontName = parts.value(1);
    s.boldWord = parts.value(2);
    s.italicWord = parts.value(3);
    return s;
}

}  // namespace lumi
