/*
 * Tests the downloaded tips, from the stored address through the fetch to the tip texts in the
 * model, and the about box. For the tips, a CannedNet takes the place of the network and records
 * the requests; the address comes from a weblinks.ini that the test writes and LoadWebLinks()
 * reads. The about box is tested directly with mouse events and font measurements, and also
 * through the command-line tool, whose picture is compared with the resource.
 */
#include "texts/about.h"
#include "texts/tipsdownload.h"
#include "texts/weblinks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/model.h"
#include "model/settings_index.h"
#include "model/tips.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/net.h"
#include "platform/codepage.h"

using namespace lumi;

namespace {

void settle() {
    // Handling one event can post another, so a single round might return before a reply has gone
    // all the way.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void setTipsAddress(const QString& url) {
    ItemWriter w;
    // The items are read by position: the tips address is the sixth, after five that are left
    // empty.
    for (int i = 0; i < 5; ++i) w.str(QString());
    w.str(url).endLine();
    writeFileAtomic(ProgramFolder() + QStringLiteral("weblinks.ini"), w.bytes());
    // Writing the file is not enough; the addresses in use change when it is loaded again.
    LoadWebLinks();
}

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetModel();
        InitTips();
        builtIn0 = model().TipTexts[0];
        builtIn5 = model().TipTexts[5];
        canned = std::make_shared<CannedNet>();
        setNet(canned);
    }
    void TearDown() override {
        // The file has to go before the reload, or the test's address would be read once more and
        // stay for the next test.
        QFile::remove(ProgramFolder() + QStringLiteral("weblinks.ini"));
        LoadWebLinks();
        setNet(nullptr);
    }
    QString builtIn0, builtIn5;
    std::shared_ptr<CannedNet> canned;
};

}  // namespace

TEST_F(TipsTest, TheFetchedTextIsSplitAtItsSemicolons) {
    struct Case {
        const char* text;
        std::vector<const char*> tips;  // entries 0.. after the split
        int downloaded, length;
    };
    // A tip counts only when a semicolon ends it, so the c of the first case is dropped. The
    // length is that of entry 0: 1 for "a", and 0 where the text begins with a semicolon. Without
    // any semicolon nothing is stored and the built-in tips stay.
    const Case cases[] = {
        {"a;b;c", {"a", "b"}, 1, 1},
        {";;", {"", ""}, 1, 0},
        {";x;", {"", "x"}, 1, 0},
        {"no semicolon", {}, 0, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        StoreFetchedTips(QString::fromUtf8(c.text));
        for (size_t i = 0; i < c.tips.size(); ++i)
            EXPECT_EQ(model().TipTexts[static_cast<int>(i)], QString::fromUtf8(c.tips[i])) << c.text << " #" << i;
        EXPECT_EQ(model().TipTexts[5], builtIn5) << "entries past the fetched tips keep their text";
        EXPECT_EQ(model().Settings.whole(S::TipsDownloaded), c.downloaded) << c.text;
        // -1 stands for the length of the built-in first tip, which is known only at run time.
        const int length = c.length < 0 ? static_cast<int>(builtIn0.size()) : c.length;
        EXPECT_EQ(model().Settings.whole(S::MarqueeTextLength), length) << c.text;
    }
    // 45 tips: the first 41 are taken.
    SetUp();
    QString many;
    // Makes t0 to t44. Entries 0 to 40 take the first 41, and the four left over must do no harm.
    for (int i = 0; i < 45; ++i) many += QStringLiteral("t%1;").arg(i);
    StoreFetchedTips(many);
    EXPECT_EQ(model().TipTexts[40], QStringLiteral("t40"));
    EXPECT_EQ(model().TipTexts[0], QStringLiteral("t0"));
}

TEST_F(TipsTest, TheDownloadAsksOnlyWithAnAddressAndWhenOnline) {
    // The three conditions are tried in turn: no address, an address but offline, and both
    // present. Only the last may lead to a request.
    StartTipsDownload();
    settle();
    EXPECT_TRUE(canned->requests().isEmpty()) << "the shipped address is empty";

    setTipsAddress(QStringLiteral("https://tips.example/tips.txt"));
    canned->setOnline(false);
    StartTipsDownload();
    settle();
    EXPECT_TRUE(canned->requests().isEmpty()) << "offline: no request";

    canned->setOnline(true);
    // No reply has been set for the address yet, so this fetch fails. The callback must then stay
    // silent and the tips unchanged.
    bool arrived = false;
    StartTipsDownload([&arrived] { arrived = true; });
    EXPECT_EQ(model().TipTexts[0], builtIn0) << "the start does not wait for the reply";
    settle();
    EXPECT_FALSE(arrived) << "a failed fetch keeps the built-in tips quietly";
    EXPECT_EQ(model().TipTexts[0], builtIn0);

    // Served in the legacy code page, as the old tips file was.
    canned->reply(QStringLiteral("https://tips.example/tips.txt"), CodePage::standard().encode(u"提示一;提示二;"));
    // The same address now has a reply. Entry 1 comes out readable only if the bytes are decoded
    // with the code page they were encoded in.
    StartTipsDownload([&arrived] { arrived = true; });
    settle();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(model().TipTexts[1], QStringLiteral("提示二"));
    EXPECT_EQ(model().Settings.whole(S::TipsDownloaded), 1);
}

TEST(AboutBox, ClicksOnTheWindowOrItsNameCloseItButNotOnTheCredits) {
    auto press = [](QWidget* w) {
        // Sent straight to the given widget, so the result does not depend on which widget lies
        // under that point on the screen.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    struct Case {
        const char* target;  // nullptr: the window itself
        bool closes;
    };
    const Case cases[] = {{nullptr, true}, {"Label6", true}, {"Label7", true}, {"Label9", false}, {"Label13", false}};
    for (const Case& c : cases) {
        // A new box for each case, because a click that closes it would leave nothing for the next
        // one to test.
        frmAbout box;
        box.Form_Load();
        box.show();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("關於Lumiscore"));
        EXPECT_FALSE(box.label("Label6")->text().isEmpty());
        press(c.target ? static_cast<QWidget*>(box.label(c.target)) : &box);
        EXPECT_EQ(!box.isVisible(), c.closes) << (c.target ? c.target : "window");
    }
}

TEST(AboutBox, TheToolDrawsIt) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("about.png"));
    QProcess tool;
    tool.start(QStringLiteral(LUMI_TOOL), {QStringLiteral("window"), QStringLiteral("frmAbout"), out});
    // Allows a minute for the tool to finish. A tool that cannot start or hangs ends the test
    // here, before its picture is read.
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QImage img(out);
    EXPECT_EQ(img.size(), QSize(376, 352));
    // Away from the labels and the edge it shows its picture, not the colour under it.
    const frmAbout box;  // its resources
    const QImage picture(QStringLiteral(":/lumiscore/about.png"));
    ASSERT_EQ(picture.size(), QSize(376, 352));
    // Three points that no label covers. The picture is drawn at its own size, so the pixels can
    // be compared at the same coordinates.
    for (const QPoint p : {QPoint(10, 200), QPoint(300, 250), QPoint(40, 300)})
        EXPECT_EQ(img.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
}

TEST(AboutBox, EveryShownTextFitsItsLabel) {
    frmAbout box;
    box.Form_Load();
    for (const char* name : {"Label6", "Label7", "Label9", "Label13"}) {
        QLabel* l = box.label(name);
        // Measured with the label's own font, since the width of a text depends on the font in
        // use. The second check keeps the label itself inside the window.
        EXPECT_LE(QFontMetricsF(l->font()).horizontalAdvance(l->text()), l->width()) << name;
        EXPECT_LE(l->geometry().right(), box.width()) << name;
    }
}
