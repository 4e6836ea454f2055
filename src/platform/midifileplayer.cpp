/*
 * Simulates a song device against the clock it is given and holds the hook through which players
 * are made. No timer runs: position and mode are worked out from the clock at each query, so a
 * song ends once the clock passes its length. startedAt_ carries the position while playing and
 * pausedAt_ otherwise, and the commands convert between them.
 */
#include "midifileplayer.h"
#include "files.h"

#include <QFile>
#include <QFileInfo>

namespace lumi {

QString mciModeText(int mode) {
    switch (mode) {
    case kMciModeStopped: return QStringLiteral("stopped");
    case kMciModePlaying: return QStringLiteral("playing");
    case kMciModePaused: return QStringLiteral("paused");
    default: return QStringLiteral("not ready");
    }
}

int FakeMidiFilePlayer::open(const QString& path) {
    // Closing first means a failed open leaves nothing open.
    close();
    log_ << QLatin1String("open ") + path;
    // Looked up before the disk is touched, so a path set to fail need not exist.
    if (auto f = failures_.find(path); f != failures_.end()) return f->second;
    QByteArray head;
    if (!readRegularFileHead(path, kMaxMidiFileBytes, 4, &head)) return kMciFileNotFound;
    if (head != "MThd") return kMciInvalidFile;
    open_ = true;
    path_ = path;
    auto l = lengths_.find(path);
    length_ = l == lengths_.end() ? defaultLength_ : l->second;
    playing_ = paused_ = false;
    pausedAt_ = 0;
    return kMciOk;
}

int64_t FakeMidiFilePlayer::position() const {
    if (!open_) return 0;
    if (!playing_) return pausedAt_;
    return std::min(length_, clock_.ms() - startedAt_);
}

int FakeMidiFilePlayer::play() {
    log_ << QStringLiteral("play");
    if (!open_) return kMciNotOpen;
    int64_t from = position();
    if (from >= length_) from = 0;
    // Back-dates the start so the song resumes where it stood: paused at 2000 with the clock at
    // 10000, startedAt_ becomes 8000.
    startedAt_ = clock_.ms() - from;
    playing_ = true;
    paused_ = false;
    return kMciOk;
}

int FakeMidiFilePlayer::pause() {
    log_ << QStringLiteral("pause");
    if (!open_) return kMciNotOpen;
    // An ended song still has playing_ set, so the length check keeps pause from turning it into a
    // paused one.
    if (playing_ && position() < length_) {
        pausedAt_ = position();
        playing_ = false;
        paused_ = true;
    }
    return kMciOk;
}

int FakeMidiFilePlayer::stop() {
    log_ << QStringLiteral("stop");
    if (!open_) return kMciNotOpen;
    playing_ = paused_ = false;
    pausedAt_ = 0;
    return kMciOk;
}

int FakeMidiFilePlayer::rewind() {
    log_ << QStringLiteral("rewind");
    if (!open_) return kMciNotOpen;
    // A paused song stays paused, now at position 0.
    if (playing_) startedAt_ = clock_.ms();
    pausedAt_ = 0;
    return kMciOk;
}

void FakeMidiFilePlayer::close() {
    if (!open_) return;
    log_ << QStringLiteral("close");
    open_ = playing_ = paused_ = false;
    path_.clear();
}

int FakeMidiFilePlayer::mode() const {
    if (!open_) return kMciModeNotReady;
    if (paused_) return kMciModePaused;
    if (playing_ && position() < length_) return kMciModePlaying;
    return kMciModeStopped;
}

}  // namespace lumi

namespace lumi {
namespace {
std::function<std::unique_ptr<MidiFilePlayer>()>& playerMaker() {
    static std::function<std::unique_ptr<MidiFilePlayer>()> maker;
    return maker;
}
}  // namespace

std::unique_ptr<MidiFilePlayer> newMidiFilePlayer() {
    return playerMaker() ? playerMaker()() : makeMidiFilePlayer();
}

void setMidiFilePlayerMaker(std::function<std::unique_ptr<MidiFilePlayer>()> maker) {
    playerMaker() = std::move(maker);
}
}  // namespace lumi
