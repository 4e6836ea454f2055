// The session recording of the file audio driver is written as every other
// file: a pipe, a folder or a device named for it fails the open at once
// instead of holding the start, and with no file named it goes into the
// program folder, not wherever the editor was started from.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/midiout.h"

using namespace lumi;

namespace {

class RecordingTarget : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(FluidSynthOut::defaultSoundFont()))
            GTEST_SKIP() << "no General MIDI soundfont (package fluid-soundfont-gm)";
        ASSERT_TRUE(dir_.isValid());
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(RecordingTarget, OnlyARegularFileIsRecordedInto) {
    const QString fifo = path("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe with a reader is no file either.
    const QString readFifo = path("read.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(readFifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(readFifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(QDir().mkdir(path("folder.wav")));
    for (const QString& target : {fifo, readFifo, path("folder.wav"), QStringLiteral("/dev/null")}) {
        FluidSynthOut out;
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(target);
        EXPECT_EQ(out.open(), kMidiOutNoDevice) << target.toStdString();
        EXPECT_FALSE(out.isOpen());
        EXPECT_TRUE(out.lastError().contains(QLatin1String(kNotRegularFileError))) << out.lastError().toStdString();
    }
    ::close(reader);
    // A regular file already there is recorded over from its start.
    const QString old = path("old.wav");
    ASSERT_TRUE(writeFileAtomic(old, QByteArray(1 << 20, 'x')));
    FluidSynthOut out;
    out.setAudioDriver(QStringLiteral("file"));
    out.setAudioFile(old);
    ASSERT_EQ(out.open(), kMidiOutOk) << out.lastError().toStdString();
    out.close();
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "RIFF");
    EXPECT_LT(f.size(), 1 << 20);
}

TEST_F(RecordingTarget, WithNoFileNamedTheRecordingGoesIntoTheProgramFolder) {
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    QFile::remove(ProgramFolder() + QStringLiteral("fluidsynth.wav"));
    {
        FluidSynthOut out;
        out.setAudioDriver(QStringLiteral("file"));
        out.setAudioFile(QString());
        ASSERT_EQ(out.open(), kMidiOutOk) << out.lastError().toStdString();
        out.close();
    }
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFile::exists(path("fluidsynth.wav")));
    EXPECT_TRUE(QFile::exists(ProgramFolder() + QStringLiteral("fluidsynth.wav")));
    QFile::remove(ProgramFolder() + QStringLiteral("fluidsynth.wav"));
}
