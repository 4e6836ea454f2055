#include "tipsdownload.h"

#include "model/model.h"
#include "model/settings_index.h"
#include "platform/codepage.h"
#include "platform/net.h"
#include "weblinks.h"

namespace lumi {

void StoreFetchedTips(const QString& text) {
    Model& m = model();
    int n = 0;
    qsizetype p = -1;  // index of the last ";" seen
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] != QLatin1Char(';')) continue;
        m.TipTexts[n] = text.mid(p + 1, k - p - 1);
        ++n;
        if (n > 40) break;
        p = k;
        m.Settings[S::TipsDownloaded] = 1;
    }
    // Also when the 41st tip ended the split: the marquee shows the new first tip.
    m.Settings[S::MarqueeTextLength] = static_cast<float>(m.TipTexts[0].size());
}

void StartTipsDownload(std::function<void()> arrived) {
    const QString address = webLinks().TipsAddress;
    if (address.isEmpty() || !net().online()) return;
    net().fetchText(address, [arrived](std::optional<QByteArray> body) {
        if (!body) return;  // offline, refused or too large: the built-in tips stay
        StoreFetchedTips(CodePage::standard().decode(body->constData(), body->size()));
        if (arrived) arrived();
    });
}

}  // namespace lumi
