/*
 * Turns a module's file name into the address of its entry point by trying candidate paths in
 * order with the dynamic loader, gathering reasons for failure in the caller's list, which may be
 * null.
 */
#include "modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace lumi {

namespace {

QString programFolder() {
    char path[4096];
    // readlink adds no terminating zero, so its returned length bounds the string. On failure the
    // folder comes back empty and moduleEntry leaves that candidate out.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return QFileInfo(QFile::decodeName(QByteArray(path, int(n)))).absolutePath();
}

}  // namespace

void* moduleEntry(const char* fileName, const char* builtPath, const char* entry, bool (*accepts)(void* entry),
                  QStringList* failures) {
    QStringList candidates;
    const QString folder = programFolder();
    if (!folder.isEmpty()) candidates << folder + QLatin1Char('/') + QLatin1String(fileName);
    if (builtPath && *builtPath) candidates << QFile::decodeName(builtPath);
    for (const QString& file : candidates) {
        // A candidate that is not a file is passed over without a reason, so failures can stay
        // empty although nullptr is returned.
        if (!QFileInfo(file).isFile()) continue;
        void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            if (failures) *failures << QString::fromLocal8Bit(why ? why : "could not be loaded");
            continue;
        }
        if (void* found = dlsym(handle, entry); found && (!accepts || accepts(found))) return found;
        // Left loaded: unloading code that may have started threads is not worth the risk.
        if (failures) *failures << file + QLatin1String(": not this program's module");
    }
    return nullptr;
}

}  // namespace lumi
