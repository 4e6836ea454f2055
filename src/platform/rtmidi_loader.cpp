/*
 * Loads the sequencer module at most once and puts its port and its input device behind objects
 * that can be made without it. The two makers at the end return these wrappers at once; the module
 * is loaded when a port is first opened or an input is first asked for its devices. A failed load
 * is remembered with its reason, and the wrappers then report that there is no device.
 */
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <mutex>

#include "midiin.h"
#include "modules.h"
#include "rtmidi_module.h"

namespace lumi {

namespace {

std::mutex g_mutex;
const RtMidiModule* g_module = nullptr;
// Guarded by g_mutex like g_module, and empty unless the load has failed.
QString g_why;

const char kModuleName[] = "lumiscore-rtmidi.so";
#ifdef LUMI_RTMIDI_MODULE
const char kBuiltPath[] = LUMI_RTMIDI_MODULE;
#else
const char kBuiltPath[] = "";
#endif

using Entry = const RtMidiModule* (*)();

const RtMidiModule* load() {
    QStringList failures;
    // The version is read before any other field of the module is used, since a module of another
    // build may lay out the rest differently. A null from the entry point counts as a mismatch
    // too.
    const auto thisBuild = [](void* e) {
        const RtMidiModule* m = reinterpret_cast<Entry>(e)();
        return m && m->version == kRtMidiModuleVersion;
    };
    if (void* e = moduleEntry(kModuleName, kBuiltPath, LUMI_RTMIDI_MODULE_ENTRY, thisBuild, &failures))
        return reinterpret_cast<Entry>(e)();
    g_why = failures.isEmpty() ? QStringLiteral("the sequencer module %1 was not found").arg(QLatin1String(kModuleName))
                               : failures.join(QLatin1String("; "));
    return nullptr;
}

}  // namespace

const RtMidiModule* rtMidiModule() {
    static bool tried = false;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!tried) {
        // Set before the load, so a failure is final for this run: later calls return nullptr
        // without searching again.
        tried = true;
        g_module = load();
    }
    return g_module;
}

QString whyRtMidiFailed() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_why;
}

namespace {

// The sequencer output port, its module loaded at the first open.  Without
// the module there is no port: the output's "no device" path.
class ModulePort : public MidiPort {
public:
    int open(const QString& name, QString* error) override {
        // The port is kept after close, so a second open goes straight to it.
        if (!port_) {
            const RtMidiModule* module = rtMidiModule();
            if (module) port_.reset(module->newPort());
            if (!port_) {
                if (error) *error = whyRtMidiFailed();
                return kMidiOutNoDevice;
            }
        }
        return port_->open(name, error);
    }
    void close() override {
        if (port_) port_->close();
    }
    void send(const unsigned char* bytes, size_t n) override {
        if (port_) port_->send(bytes, n);
    }
    // Asking for names does not load the module: the list stays empty until an open has made the
    // port.
    QStringList portNames() override { return port_ ? port_->portNames() : QStringList(); }

private:
    std::unique_ptr<MidiPort> port_;
};

// The input of live entry: the module's device is made when the devices
// are first asked for.  Started and stopped here; the device's thread hands
// each message over only while started.
class ModuleInput : public MidiIn {
public:
    // The device must stop calling back before the members onMessage reads are destroyed.
    ~ModuleInput() override { close(); }

    QStringList deviceNames() override { return device() ? device_->deviceNames() : QStringList(); }

    int open(int index) override {
        // Whatever was open is closed first, so a failed open leaves nothing open, not the former
        // device.
        close();
        if (!device()) return kMidiInNoDevice;
        const int rc = device_->open(index, &ModuleInput::onMessage, this);
        if (rc == kMidiInOk) index_ = index;
        return rc;
    }
    void start() override {
        // Without an open device a start is ignored, and is not remembered for the next open.
        if (index_ >= 0) started_.store(true);
    }
    void stop() override { started_.store(false); }
    void close() override {
        // Cleared before the device is closed, so a message arriving meanwhile is dropped. index_
        // serves as the open flag, which makes a second close harmless.
        started_.store(false);
        if (device_ && index_ >= 0) device_->close();
        index_ = -1;
    }
    bool isOpen() const override { return index_ >= 0; }
    bool isStarted() const override { return started_.load(); }
    int openIndex() const override { return index_; }

private:
    MidiInDevice* device() {
        if (!device_) {
            // Without the sequencer device there is nothing to load the module for.
            if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) return nullptr;
            // If this yields nothing, device_ stays null and the next call looks for the sequencer
            // again, though a module load that failed is not repeated.
            if (const RtMidiModule* module = rtMidiModule()) device_.reset(module->newInput());
        }
        return device_.get();
    }

    // The device's thread.
    static void onMessage(void* self, const unsigned char* bytes, size_t n) {
        auto* me = static_cast<ModuleInput*>(self);
        // The flag is atomic because start and stop set it from outside this thread. deliver runs
        // on the device's thread, not on the caller's of start.
        if (me->started_.load()) me->deliver(bytes, n);
    }

    std::unique_ptr<MidiInDevice> device_;
    int index_ = -1;
    std::atomic<bool> started_{false};
};

}  // namespace

std::unique_ptr<MidiPort> makeRtMidiPort() { return std::make_unique<ModulePort>(); }
std::unique_ptr<MidiIn> makeRtMidiIn() { return std::make_unique<ModuleInput>(); }

}  // namespace lumi
