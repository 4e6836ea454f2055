// What the fuzz targets share: boxes answered and forgotten, a fresh score, a
// private program folder, the input written to a file there (the readers are
// called as the program calls them, on a path), and the check that a score
// the program saves reads back whole.
#pragma once

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "platform/files.h"
#include "platform/prompts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lumi::fuzz {

struct QuietPrompts : Prompts {
    PromptAnswer ask(const QString&, const QString&, PromptButtons, PromptIcon, int) override {
        return PromptAnswer::Ok;
    }
};

[[noreturn]] inline void broken(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// Once per process: quiet boxes and a program folder of its own.
inline const QString& folder() {
    static QTemporaryDir dir;
    static const bool once = [] {
        setPrompts(std::make_shared<QuietPrompts>());
        setProgramFolderForTesting(dir.path() + QLatin1Char('/'));
        return true;
    }();
    (void)once;
    static const QString path = dir.path() + QLatin1Char('/');
    return path;
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Writes bytes to name in the program folder and gives its path.
inline QString put(const QString& name, const QByteArray& bytes) {
    const QString path = folder() + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        broken("fuzz", "cannot write the input file");
    return path;
}

inline QByteArray contents(const QString& name) {
    QFile f(folder() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void freshScore() {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
}

// The score in the model, saved, reads back whole, and saved again gives the
// same bytes (after one round that settles what an import leaves).
inline void requireScoreReadsBack(const char* target) {
    const QByteArray saved = scoreFileBytes();
    freshScore();
    if (loadScoreBytes(saved) != LoadResult::Loaded) broken(target, "the saved score does not read back whole");
    const QByteArray again = scoreFileBytes();
    freshScore();
    if (loadScoreBytes(again) != LoadResult::Loaded) broken(target, "the resaved score does not read back whole");
    if (scoreFileBytes() != again) broken(target, "the resaved score saves to other bytes");
}

}  // namespace lumi::fuzz
