// lumitool window NAME OUT.png: one of the editor's windows drawn offscreen as
// it opens. Windows are shown modeless, so nothing waits on a modal loop.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <map>
#include <memory>

#include "../lumitool.h"

using namespace lumitool;

namespace {
std::map<QString, lumitool::WindowFn>& windows() {
    static std::map<QString, lumitool::WindowFn> w;
    return w;
}
}  // namespace

int lumitool::registerWindow(const char* name, WindowFn make) {
    windows()[QString::fromUtf8(name)] = std::move(make);
    return 0;
}

QStringList lumitool::windowNames() {
    QStringList names;
    for (const auto& [n, f] : windows()) names << n;
    return names;
}

QWidget* lumitool::makeWindow(const QString& name) {
    auto it = windows().find(name);
    return it == windows().end() ? nullptr : it->second();
}

LUMITOOL_VERB("window", "window NAME OUT.png    draw one of the editor's windows as it opens (NAME: its design name;\n"
                        "                                 'lumitool window list' names them)") {
    if (args.size() == 1 && args[0] == QLatin1String("list")) {
        for (const QString& n : windowNames()) std::printf("%s\n", n.toUtf8().constData());
        return 0;
    }
    if (args.size() != 2) return kUsage;
    std::unique_ptr<QWidget> w(makeWindow(args[0]));
    if (!w) {
        std::fprintf(stderr, "no window named %s; known: %s\n", args[0].toUtf8().constData(),
                     windowNames().join(QLatin1Char(' ')).toUtf8().constData());
        return 2;
    }
    w->setAttribute(Qt::WA_DontShowOnScreen, false);
    w->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage picture = w->grab().toImage();
    w->hide();
    return picture.save(args[1]) ? 0 : 3;
}
