// Every reader of the program, handed a pipe with no writer, a folder or a
// file far beyond anything of its kind, answers as it does for a missing file
// and at once: nothing waits for a writer, nothing large is read.
#include "app_test_support.h"

#include "instruments/jukebox.h"
#include "instruments/keyboard.h"
#include "instruments/recording.h"
#include "midiin/midiimport.h"
#include "midiin/midiinput.h"
#include "midiin/staffimport.h"
#include "model/inifile.h"
#include "model/scorefile.h"
#include "platform/clock.h"
#include "platform/midifileplayer.h"
#include "texts/weblinks.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumi;

namespace {

enum class Hostile { Missing, Pipe, Folder, Huge };

// Puts the hostile thing at path; a huge file is sparse, so it costs no disk.
void make(Hostile kind, const QString& path) {
    QFile::remove(path);
    QDir().rmdir(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
        case Hostile::Missing: break;
        case Hostile::Pipe: ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); break;
        case Hostile::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
        case Hostile::Huge: {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 2500ll << 20), 0);
            ::close(fd);
            break;
        }
    }
}

// One reader: where it reads, and what it did, as text to compare.
struct Reader {
    const char* name;
    QString (*path)();
    QString (*read)(const QString& path);
};

QString scratch() {
    static QTemporaryDir dir;
    return dir.path() + QStringLiteral("/");
}
QString withoutPath(QString text, const QString& path) { return text.replace(path, QStringLiteral("<path>")); }
QString folderFile(const char* name) { return ProgramFolder() + QLatin1String(name); }

const Reader kReaders[] = {
    {"score", [] { return scratch() + "a.mjp"; },
     [](const QString& p) { return QString::number(static_cast<int>(LoadMus(p))); }},
    {"settings file", [] { return folderFile(kSettingsFileName); },
     [](const QString&) {
         model().Settings[S::ScrollMode] = 1;
         Loadini();
         return QString::number(model().Settings[S::ScrollMode]);
     }},
    {"recent scores", [] { return folderFile(kRecentFileName); },
     [](const QString&) {
         model().RecentScores[1] = QStringLiteral("kept");
         Savefilelist();
         return model().RecentScores[1];
     }},
    {"web links", [] { return folderFile("weblinks.ini"); },
     [](const QString&) {
         LoadWebLinks();
         return webLinks().HomePageAddress;
     }},
    {"keyboard settings", [] { return folderFile("dzqj.ini"); },
     [](const QString&) { return QString::number(loadinidzq()); }},
    {"key layout", [] { return folderFile("zdy1"); },
     [](const QString&) { return QString::number(loadLayoutFile(1)); }},
    {"recording", [] { return scratch() + "a.pan"; },
     [](const QString& p) { return QString::number(loadpiano(p)); }},
    {"recent recordings", [] { return folderFile("savefil2j.ini"); },
     [](const QString&) {
         model().RecentRecordings[1] = QStringLiteral("kept");
         loadfilelistdzq();
         return model().RecentRecordings[1];
     }},
    {"MIDI input port", [] { return folderFile("MidiPort.ini"); },
     [](const QString&) {
         midiInDevice().MidiInDeviceName = QStringLiteral("kept");
         LoadMidiIni();
         return midiInDevice().MidiInDeviceName;
     }},
    {"staff import", [] { return scratch() + "a.txt"; },
     [](const QString& p) {
         const StaffImport r = LoadStaffFile(p);
         return QString::number(static_cast<int>(r.result)) + withoutPath(r.message, p);
     }},
    {"MIDI import", [] { return scratch() + "a.mid"; },
     [](const QString& p) {
         const MidiImportOutcome r = ImportMidiFile(p);
         return QString::number(static_cast<int>(r.read.defect)) + withoutPath(r.message, p);
     }},
    {"jukebox playlist", [] { return folderFile("midi0"); },
     [](const QString&) {
         ManualClock clock;
         FakeMidiFilePlayer device(clock), control(clock);
         Jukebox box(device, control);
         box.load();
         box.progmidi();
         return box.button(0).caption + QLatin1Char('|') + box.panelText();
     }},
    {"MIDI file player", [] { return scratch() + "b.mid"; },
     [](const QString& p) { return QString::number(makeMidiFilePlayer()->open(p)); }},
    {"picture", [] { return scratch() + "a.bmp"; },
     [](const QString& p) { return QString::number(loadPictureFile(p).isNull()); }},
    {"any file", [] { return scratch() + "a.bin"; },
     [](const QString& p) {
         QByteArray got;
         return QString::number(readWholeFile(p, &got));
     }},
};

class HostileReaders : public AppTest {
protected:
    // What the boxes shown from the given one on said, the path left out.
    QStringList saidSince(size_t from, const QString& path) const {
        QStringList said;
        for (size_t i = from; i < boxes->shown().size(); ++i) said << withoutPath(boxes->shown()[i].text, path);
        return said;
    }
};

}  // namespace

TEST_F(HostileReaders, PipesFoldersAndHugeFilesAreTakenForMissingOnes) {
    for (const Reader& r : kReaders) {
        SCOPED_TRACE(r.name);
        const QString path = r.path();
        make(Hostile::Missing, path);
        size_t from = boxes->shown().size();
        const QString missing = r.read(path);
        const QStringList missingSaid = saidSince(from, path);
        for (Hostile kind : {Hostile::Pipe, Hostile::Folder, Hostile::Huge}) {
            SCOPED_TRACE(static_cast<int>(kind));
            make(kind, path);
            from = boxes->shown().size();
            EXPECT_EQ(r.read(path), missing);
            EXPECT_EQ(saidSince(from, path), missingSaid);
        }
        make(Hostile::Missing, path);
    }
}

TEST_F(HostileReaders, TheEditorStartsWithEveryFileOfItsFolderAPipe) {
    const char* const names[] = {"weblinks.ini", "musj.ini",      "savefilej.ini", "dzqj.ini",  "zdy1",
                                 "zdy2",         "savefil2j.ini", "MidiPort.ini",  "temp.mus", "little.ico"};
    for (const char* name : names) make(Hostile::Pipe, folderFile(name));
    QTemporaryDir xdg;
    auto window = startedMainWindow(xdg);
    EXPECT_TRUE(window);
    window.reset();
    for (const char* name : names) make(Hostile::Missing, folderFile(name));
}
