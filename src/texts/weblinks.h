// The web addresses of the help menu's page items and of the start-up tips.
// They live in "weblinks.ini" in the program folder (one line of six texts:
// home page, backup home page, chat page, community page, forum, tips); as
// shipped there is no such file, every address is empty, and an empty
// address opens nothing and asks nothing of the network.
#pragma once

#include <QString>

namespace lumi {

struct WebLinks {
    QString HomePageAddress;
    QString SecondSiteAddress;
    QString ChatPageAddress;
    QString CommunityPageAddress;
    QString ForumPageAddress;
    QString TipsAddress;
};

// Read once; LoadWebLinks reads the file again.
const WebLinks& webLinks();
void LoadWebLinks();

// The one step of every web-page item: the address in the desktop's browser,
// returning at once.  An empty address does nothing.
void OpenWebPage(const QString& address);

}  // namespace lumi
