// The developer tool's verbs: each lives in a file of its own under verbs/ and
// registers itself, so a new verb touches no other file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "model/scorefile.h"

class QWidget;

namespace lumitool {

// Runs a verb with the arguments after its name; returns the exit code, or
// kUsage when the arguments are not of the verb's form.
using VerbFn = std::function<int(const QStringList& args)>;
constexpr int kUsage = -1;
int registerVerb(const char* name, const char* usage, VerbFn run);

// A window the `window` verb can draw: built as it opens, not yet shown.
using WindowFn = std::function<QWidget*()>;
int registerWindow(const char* name, WindowFn make);
QStringList windowNames();
QWidget* makeWindow(const QString& name);

const char* resultName(lumi::LoadResult r);
// The picture format a file name asks for (its ending), PNG without one.
QByteArray imageFormat(const QString& path);

}  // namespace lumitool

#define LUMITOOL_CAT2(a, b) a##b
#define LUMITOOL_CAT(a, b) LUMITOOL_CAT2(a, b)
// LUMITOOL_VERB("name", "usage text") { ... uses args ... return rc; }
#define LUMITOOL_VERB(name, usage)                                                                        \
    static int LUMITOOL_CAT(verb_, __LINE__)(const QStringList& args);                                     \
    [[maybe_unused]] static const int LUMITOOL_CAT(verbreg_, __LINE__) =                                  \
        lumitool::registerVerb(name, usage, LUMITOOL_CAT(verb_, __LINE__));                               \
    static int LUMITOOL_CAT(verb_, __LINE__)([[maybe_unused]] const QStringList& args)
// LUMITOOL_WINDOW("DesignName") { return new SomeDialog(...); }
#define LUMITOOL_WINDOW(name)                                                                             \
    static QWidget* LUMITOOL_CAT(window_, __LINE__)();                                                     \
    [[maybe_unused]] static const int LUMITOOL_CAT(windowreg_, __LINE__) =                                \
        lumitool::registerWindow(name, LUMITOOL_CAT(window_, __LINE__));                                  \
    static QWidget* LUMITOOL_CAT(window_, __LINE__)()
