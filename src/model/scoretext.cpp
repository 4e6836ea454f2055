#include "scoretext.h"

#include "scorefile.h"
#include "platform/itemlist.h"

#include <algorithm>

namespace lumi {

qsizetype storedTextSize(const QString& text) {
    ItemWriter w;
    w.str(text);
    return w.bytes().size() - 2;
}

QString scoreText(const QString& text, qsizetype room) {
    if (room < 0) room = kMaxScoreStringBytes;
    // No character takes more than four bytes in any code page of the files.
    if (text.size() <= room / 4) return text;
    // The code pages keep no state from one character to the next, so the
    // stored size is that of the pieces; a pair of surrogates stays in one piece.
    auto pieceEnd = [&](qsizetype from, qsizetype length) {
        qsizetype end = std::min(text.size(), from + length);
        if (end < text.size() && text[end - 1].isHighSurrogate()) ++end;
        return end;
    };
    qsizetype used = 0, at = 0;
    while (at < text.size()) {
        const qsizetype end = pieceEnd(at, 4096);
        const qsizetype size = storedTextSize(text.mid(at, end - at));
        if (used + size > room) {
            // The longest start of this piece that still fits.
            qsizetype fits = at, tooLong = end;
            while (tooLong - fits > 1) {
                const qsizetype mid = fits + (tooLong - fits) / 2;
                (used + storedTextSize(text.mid(at, mid - at)) <= room ? fits : tooLong) = mid;
            }
            if (fits > 0 && text[fits - 1].isHighSurrogate()) --fits;
            return text.left(fits);
        }
        used += size;
        at = end;
    }
    return text;
}

}  // namespace lumi
