/*
 * Finds the network module's description at the first call and keeps the result for the process,
 * so a failed load is not retried and is logged once.
 */
#include <QLoggingCategory>
#include <QStringList>

#include "modules.h"
#include "net_module.h"

Q_LOGGING_CATEGORY(lumiNetLog, "lumi.net")

namespace lumi {

namespace {

const char kModuleName[] = "lumiscore-net.so";
#ifdef LUMI_NET_MODULE
const char kBuiltPath[] = LUMI_NET_MODULE;
#else
const char kBuiltPath[] = "";
#endif

using Entry = const NetModule* (*)();

const NetModule* load() {
    QStringList failures;
    const auto thisBuild = [](void* e) {
        // The version is known only by calling the entry. With kNetModuleVersion at 1, a module
        // reporting 2 is refused and the search moves to the next path.
        const NetModule* m = reinterpret_cast<Entry>(e)();
        return m && m->version == kNetModuleVersion;
    };
    if (void* e = moduleEntry(kModuleName, kBuiltPath, LUMI_NET_MODULE_ENTRY, thisBuild, &failures))
        return reinterpret_cast<Entry>(e)();
    // An empty list means no candidate was a file, so the module's name is logged instead.
    qCWarning(lumiNetLog) << "no network module, nothing is fetched:"
                          << (failures.isEmpty() ? QStringLiteral("%1 was not found").arg(QLatin1String(kModuleName))
                                                 : failures.join(QLatin1String("; ")));
    return nullptr;
}

}  // namespace

const NetModule* netModule() {
    static const NetModule* module = load();
    return module;
}

}  // namespace lumi
