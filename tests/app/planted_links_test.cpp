// Links planted in the program folder where the program keeps its own files:
// every writer replaces the link with a file of its own and leaves the file
// the link named (or, for a dangling link, the name it pointed at) alone.  A
// link the user picked as a save target is still written through.
#include "app_test_support.h"

#include "instruments/keyboard.h"
#include "instruments/recording.h"
#include "midiin/midiinput.h"
#include "model/inifile.h"
#include "model/scorefile.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace lumi;

namespace {

struct OwnWriter {
    const char* file;
    void (*write)();
};

const OwnWriter kOwnWriters[] = {
    {"musj.ini", [] { Saveini1(); }},
    {"temp.mus", [] { WriteBackup(); }},
    {"savefilej.ini", [] { Savefilechange(QStringLiteral("/tmp/a.mjp")); }},
    {"dzqj.ini", [] { saveinidzq(); }},
    {"zdy3", [] { saveLayoutFile(3); }},
    {"savefil2j.ini", [] { savefilechange2(QStringLiteral("/tmp/a.pan")); }},
    {"MidiPort.ini", [] { SaveMidiIni({QStringLiteral("port")}); }},
};

bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class PlantedLinks : public AppTest {};

}  // namespace

TEST_F(PlantedLinks, TheProgramsOwnFilesReplaceALinkAndLeaveItsTargetAlone) {
    QTemporaryDir outside;
    for (const OwnWriter& w : kOwnWriters) {
        SCOPED_TRACE(w.file);
        const QString own = inFolder(QString::fromLatin1(w.file));
        const QString victim = outside.filePath(QStringLiteral("victim-") + QLatin1String(w.file));
        const QString nowhere = outside.filePath(QStringLiteral("created-") + QLatin1String(w.file));
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("outside\n");
        }
        ::chmod(QFile::encodeName(victim).constData(), 0640);
        // A link to a file outside, then a dangling one.
        for (const QString& target : {victim, nowhere}) {
            QFile::remove(own);
            ASSERT_TRUE(QFile::link(target, own));
            w.write();
            EXPECT_FALSE(isLink(own)) << target.toStdString();
            EXPECT_NE(contents(own), QByteArray("<none>"));
        }
        EXPECT_EQ(contents(victim), QByteArray("outside\n"));
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        QFile::remove(own);
    }
}

TEST_F(PlantedLinks, ALinkTheUserSavesToIsWrittenThrough) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.mjp"));
    const QString link = dir.filePath(QStringLiteral("link.mjp"));
    ASSERT_TRUE(writeFileAtomic(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(SaveMus(link));
    EXPECT_TRUE(isLink(link));
    EXPECT_TRUE(contents(real).startsWith("\"jianpu#"));
    // A dangling link the user names creates the file it names, as before.
    const QString made = dir.filePath(QStringLiteral("made.mjp"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.mjp"));
    ASSERT_TRUE(QFile::link(made, dangling));
    ASSERT_TRUE(SaveMus(dangling));
    EXPECT_TRUE(isLink(dangling));
    EXPECT_TRUE(QFileInfo(made).isFile());
}
