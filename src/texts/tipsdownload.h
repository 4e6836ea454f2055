// The start-up tips from the web: once a run, when an address is set and the
// computer is online, one plain text is fetched without holding up the start
// and its pieces ended by ";" replace the first built-in tips.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace lumi {

// Stores the tips of a fetched text (at most 41) and the marquee's first length.
void StoreFetchedTips(const QString& text);
// Form11's load: starts the fetch; arrived runs after tips were stored.
void StartTipsDownload(std::function<void()> arrived = {});

}  // namespace lumi
