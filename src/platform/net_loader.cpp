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

const NetModule* load() {
    QStringList failures;
    auto entry = reinterpret_cast<const NetModule* (*)()>(moduleEntry(kModuleName, kBuiltPath, LUMI_NET_MODULE_ENTRY, &failures));
    const NetModule* module = entry ? entry() : nullptr;
    if (module && module->version == kNetModuleVersion) return module;
    if (module) failures << QStringLiteral("%1: not this program's network module").arg(QLatin1String(kModuleName));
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
