/*
 * Checks how the program registers its score file type with a Linux desktop: a desktop entry, a
 * MIME package, two refresh tools and a marker that keeps later starts from doing it again. The
 * fixture points the XDG variables at a temporary folder and installs scripted prompts, so that
 * files, messages and tool runs can all be inspected. Most tests replace the tool runner with one
 * that records its calls; the last one runs the real tools.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/association.h"
#include "platform/files.h"
#include "platform/prompts.h"

using namespace lumi;

// Readable failures: gtest finds this through QString's (global) namespace.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each test gets its own XDG tree; the user's own folders are never touched.
class AssociationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.isValid());
        // The old values must be read before the next two lines overwrite them; TearDown puts them
        // back for tests that run later in this process.
        saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME")};
        qputenv("XDG_DATA_HOME", (tree.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (tree.path() + "/config").toUtf8());
        box = std::make_shared<ScriptedPrompts>();
        setPrompts(box);
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", saved.first);
        qputenv("XDG_CONFIG_HOME", saved.second);
        setPrompts(std::make_shared<ScriptedPrompts>());
    }
    static QByteArray contents(const QString& p) {
        QByteArray b;
        readWholeFile(p, &b);
        return b;
    }
    // Builds an association whose tools are recorded in runs instead of started. An empty answer
    // means success, so toolFailure makes just update-mime-database fail. It is captured by value
    // because the runner outlives this call; this is captured as well, so the object must not
    // outlive the fixture.
    XdgAssociation recording(const QString& program, QString toolFailure = {}) {
        XdgAssociation a(program);
        a.setToolRunner([this, toolFailure](const QString& prog, const QStringList& args) {
            runs << prog + ' ' + args.join(' ');
            return prog == QLatin1String("update-mime-database") ? toolFailure : QString();
        });
        return a;
    }

    QTemporaryDir tree;
    std::pair<QByteArray, QByteArray> saved;
    // Shared with setPrompts, so a test can look at the messages shown through the installed
    // prompts.
    std::shared_ptr<ScriptedPrompts> box;
    QStringList runs;
};

TEST_F(AssociationTest, FirstStartWritesEntryTypeAndMarkerOnce) {
    const QString data = tree.path() + "/data";
    EXPECT_EQ(XdgAssociation::desktopEntryPath(), data + "/applications/lumiscore.desktop");
    EXPECT_EQ(XdgAssociation::mimePackagePath(), data + "/mime/packages/lumiscore.xml");
    EXPECT_EQ(XdgAssociation::markerPath(), tree.path() + "/config/lumiscore/icon2003.mus");

    XdgAssociation a = recording(QStringLiteral("/opt/lumi/bin/lumiscore"));
    EXPECT_FALSE(a.markerExists());
    // True says that a registration was attempted, not that it worked: the failure test below gets
    // true as well.
    EXPECT_TRUE(CheckFirstRun(a));
    EXPECT_TRUE(box->shown().empty());

    const QByteArray entry = contents(XdgAssociation::desktopEntryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // The quotes enclose the program path alone. %f stays outside them, where the desktop replaces
    // it with the file to open.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/lumi/bin/lumiscore\" %f\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-lumiscore-score;\n"));
    const QByteArray mime = contents(XdgAssociation::mimePackagePath());
    EXPECT_TRUE(mime.contains("<mime-type type=\"application/x-lumiscore-score\">"));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.mjp\"/>"));
    EXPECT_TRUE(mime.contains(QStringLiteral("Lumiscore文件").toUtf8()));
    // The lists are compared in order: the MIME database is refreshed first, then the desktop
    // entries. Each tool gets the folder it has to scan.
    EXPECT_EQ(runs, (QStringList{"update-mime-database " + data + "/mime",
                                 "update-desktop-database " + data + "/applications"}));
    EXPECT_EQ(contents(XdgAssociation::markerPath()), "\"" + ProgramFolder().toUtf8() + "\",\r\n");

    // The second start does nothing.
    EXPECT_TRUE(a.markerExists());
    // Without this the two runs of the first start would still be in the list and hide whether the
    // second start ran anything.
    runs.clear();
    EXPECT_FALSE(CheckFirstRun(a));
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(box->unexpected(), 0);
}

// Registering wrongly and saying it worked would leave the user without
// association and without a clue; the next start tries again.
TEST_F(AssociationTest, FailuresAreReportedAndLeaveNoMarker) {
    {
        XdgAssociation a = recording(QStringLiteral("/bin/lumiscore"), QStringLiteral("update-mime-database 執行失敗"));
        EXPECT_TRUE(CheckFirstRun(a));
        EXPECT_FALSE(a.markerExists());
        ASSERT_EQ(box->shown().size(), 1u);
        EXPECT_TRUE(box->shown()[0].text.contains(QStringLiteral("update-mime-database 執行失敗")));
    }
    {
        // The data folder cannot be made: a file stands where it should be.
        QFile blocker(tree.path() + "/blocked");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // This works after SetUp because the paths are worked out from the environment at each
        // call. Every folder below the variable now lies under a plain file and cannot be made.
        qputenv("XDG_DATA_HOME", blocker.fileName().toUtf8());
        runs.clear();
        XdgAssociation a = recording(QStringLiteral("/bin/lumiscore"));
        const QString failure = a.registerFileType();
        // section drops the last part of the path, leaving the applications folder. Together with
        // the next check this shows that both folders are reported, not just the first that
        // failed.
        EXPECT_TRUE(failure.contains(XdgAssociation::desktopEntryPath().section('/', 0, -2))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("mime/packages")));
        EXPECT_TRUE(runs.isEmpty());  // nothing written, nothing to refresh
        EXPECT_FALSE(a.markerExists());
    }
}

TEST_F(AssociationTest, ExecArgumentSurvivesAwkwardPaths) {
    // Two layers of escaping add up here. A quote, backtick, dollar or backslash gets a backslash
    // for the quoted argument, then each backslash is doubled for the entry's string value. So $
    // becomes \\$, and the single backslash in /x\y becomes four. A percent sign is doubled, or it
    // would begin a field code like %f.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/lumiscore", R"("/usr/bin/lumiscore")"},
        {"/home/a b/lumi score", R"("/home/a b/lumi score")"},
        {"/x/100%/$HOME/\"q\"/`c`", R"("/x/100%%/\\$HOME/\\"q\\"/\\`c\\`")"},
        {"/x\\y", R"("/x\\\\y")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;

    // A line break would split the Exec line, so this path is refused with a reason and no entry
    // is written.
    XdgAssociation a = recording(QStringLiteral("/bin/lumi\nscore"));
    EXPECT_FALSE(a.registerFileType().isEmpty());
    EXPECT_FALSE(FileExists(XdgAssociation::desktopEntryPath()));
}

TEST_F(AssociationTest, XdgFoldersFallBackToTheHomeFolder) {
    // A relative folder counts as no setting at all, just like the unset variable on the next
    // line.
    qputenv("XDG_DATA_HOME", "relative/path");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgAssociation::dataHome(), QDir::homePath() + "/.local/share");
    EXPECT_EQ(XdgAssociation::configHome(), QDir::homePath() + "/.config");
}

// The real refresh tools on the temporary tree: a missing tool is no failure.
TEST_F(AssociationTest, RealToolsRunOnTheTemporaryTree) {
    XdgAssociation a(QStringLiteral("/bin/lumiscore"));
    EXPECT_EQ(a.registerFileType(), QString());
    EXPECT_TRUE(a.markerExists());
    // The cache is made by the tool itself, so it can be expected only where the tool is
    // installed.
    if (FileExists("/usr/bin/update-mime-database")) {
        EXPECT_TRUE(FileExists(tree.path() + "/data/mime/mime.cache"));
    }
    EXPECT_EQ(XdgAssociation::runTool(QStringLiteral("no-such-tool-here"), {}), QString());
}

}  // namespace
