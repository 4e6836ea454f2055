#include <dlfcn.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include "net_module.h"

Q_LOGGING_CATEGORY(lumiNetLog, "lumi.net")

namespace lumi {

namespace {

const char kModuleName[] = "lumiscore-net.so";

QString programFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return QFileInfo(QFile::decodeName(QByteArray(path, int(n)))).absolutePath();
}

const NetModule* load() {
    QStringList candidates;
    const QString folder = programFolder();
    if (!folder.isEmpty()) candidates << folder + QLatin1Char('/') + QLatin1String(kModuleName);
#ifdef LUMI_NET_MODULE
    // The test programs and the tools run from folders of their own in the build tree.
    candidates << QStringLiteral(LUMI_NET_MODULE);
#endif
    for (const QString& file : candidates) {
        if (!QFileInfo(file).isFile()) continue;
        void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            qCWarning(lumiNetLog) << file << (why ? why : "could not be loaded");
            continue;
        }
        auto entry = reinterpret_cast<const NetModule* (*)()>(dlsym(handle, LUMI_NET_MODULE_ENTRY));
        const NetModule* module = entry ? entry() : nullptr;
        if (module && module->version == kNetModuleVersion) return module;
        // Left loaded: its sockets may still have work queued.
        qCWarning(lumiNetLog) << file << "is not this program's network module";
    }
    qCWarning(lumiNetLog) << "the network module" << kModuleName << "was not found: nothing is fetched";
    return nullptr;
}

}  // namespace

const NetModule* netModule() {
    static const NetModule* module = load();
    return module;
}

}  // namespace lumi
