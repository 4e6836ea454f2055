#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace lumi {

static QString& folderOverride() {
    static QString f;
    return f;
}

static QString withSlash(QString p) {
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

QString ProgramFolder() {
    static QString cached;
    if (!folderOverride().isEmpty()) return folderOverride();
    if (cached.isEmpty()) {
        const QByteArray env = qgetenv("LUMISCORE_HOME");
        if (!env.isEmpty()) {
            cached = withSlash(QString::fromLocal8Bit(env));
        } else {
            QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
            if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
            cached = withSlash(base) + QStringLiteral("lumiscore/");
        }
        QDir().mkpath(cached);
    }
    return cached;
}

void setProgramFolderForTesting(const QString& folder) {
    folderOverride() = folder.isEmpty() ? QString() : withSlash(folder);
    if (!folder.isEmpty()) QDir().mkpath(folder);
}

QString fromWindowsPath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    return QFileInfo(fromWindowsPath(path)).isFile();
}

bool readWholeFile(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // A full disk can let the last write fail quietly; flushing before the commit
    // brings that out, so a cut-short file never replaces the old one.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

void removeFileQuietly(const QString& path) { QFile::remove(path); }

}  // namespace lumi
