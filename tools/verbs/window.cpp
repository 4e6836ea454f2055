// lumitool window NAME OUT.png: one of the editor's windows drawn offscreen as
// it opens. Windows are shown modeless, so nothing waits on a modal loop.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <map>
#include <memory>

#include "../lumitool.h"
#include "texts/interfacetexts.h"
#include "texts/qttranslations.h"

using namespace lumitool;

namespace {
// Maps window names to functions that create them, and draws a created window into an image file.
// Registration fills the map and makeWindow looks a name up. The verb shows the window, lets
// pending events run, grabs it and saves the picture; the menu path builds the main window the
// same way and paints the opened menus over its picture. Because the map is a local static, it is
// built on first use, so registering works even while other static objects are still being
// initialised.
std::map<QString, lumitool::WindowFn>& windows() {
    static std::map<QString, lumitool::WindowFn> w;
    return w;
}
void settle() {
    // Handling one event can post others, such as layout and paint requests, so several rounds are
    // run before a picture is taken.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The main window with one of its menus opened (a submenu with the menus
// above it): each menu pops up as a click would open it, running its
// opening handler, and is drawn where it opens.
int drawMenu(const QString& name, const QString& out) {
    std::unique_ptr<QWidget> w(lumitool::makeWindow(QStringLiteral("Form1")));
    auto* main = qobject_cast<QMainWindow*>(w.get());
    if (!main) return 2;
    auto* action = qobject_cast<QAction*>(lumi::findDesignControl(main, name));
    if (!action || !action->menu()) {
        std::fprintf(stderr, "no menu named %s\n", name.toUtf8().constData());
        return 2;
    }
    main->show();
    settle();
    QList<QAction*> chain;
    // Walks from the wanted menu outwards, taking the nearest enclosing QMenu each time, and puts
    // each one in front. For a submenu B inside the menu A the chain becomes A, B, which is the
    // order of opening.
    for (QAction* a = action; a;) {
        chain.prepend(a);
        QAction* up = nullptr;
        for (QObject* p = a->menu()->parent(); p && !up; p = p->parent())
            if (auto* m = qobject_cast<QMenu*>(p)) up = m->menuAction();
        a = up;
    }
    QImage picture = main->grab().toImage();
    QPainter painter(&picture);
    const QPoint origin = main->mapToGlobal(QPoint(0, 0));
    // Kept in the main window's coordinates because it is also the drawing position; popup needs
    // screen coordinates, hence the added origin.
    QPoint at = main->menuBar()->mapTo(main, main->menuBar()->actionGeometry(chain.first()).bottomLeft());
    for (int i = 0; i < chain.size(); ++i) {
        QMenu* m = chain[i]->menu();
        m->popup(origin + at);
        settle();
        const QPixmap shown = m->grab();
        // Menus may reach past the window's edge. With an 800 by 600 picture and a 200 by 300 menu
        // at (700, 30), the picture grows to 900 by 600.
        if (at.x() + shown.width() > picture.width() || at.y() + shown.height() > picture.height()) {
            QImage larger(std::max(picture.width(), at.x() + shown.width()),
                          std::max(picture.height(), at.y() + shown.height()), picture.format());
            larger.fill(Qt::white);
            // An image must not be replaced while a painter is active on it, so painting ends
            // before the swap and begins again on the larger image.
            painter.end();
            QPainter(&larger).drawImage(0, 0, picture);
            picture = larger;
            painter.begin(&picture);
        }
        painter.drawPixmap(at, shown);
        // The next menu opens at the top right corner of the item that leads to it; the last menu
        // has no successor to place.
        if (i + 1 < chain.size()) at += m->actionGeometry(chain[i + 1]).topRight();
    }
    painter.end();
    for (int i = chain.size() - 1; i >= 0; --i) chain[i]->menu()->hide();
    main->hide();
    return picture.save(out) ? 0 : 3;
}

}  // namespace

int lumitool::registerWindow(const char* name, WindowFn make) {
    // Registering a name a second time replaces the earlier function.
    windows()[QString::fromUtf8(name)] = std::move(make);
    return 0;
}

QStringList lumitool::windowNames() {
    QStringList names;
    for (const auto& [n, f] : windows()) names << n;
    return names;
}

QWidget* lumitool::makeWindow(const QString& name) {
    // An unknown name gives null, which callers have to check. A returned window belongs to the
    // caller; both callers here hold it in a unique_ptr.
    auto it = windows().find(name);
    return it == windows().end() ? nullptr : it->second();
}

LUMITOOL_VERB("window", "window NAME OUT.png    draw one of the editor's windows as it opens (NAME: its design name;\n"
                        "                                 'lumitool window list' names them); menu:NAME draws the main\n"
                        "                                 window with its menu of that design name opened (menu:m1, menu:TSGJ)") {
    // Comes before any window is created, so texts fetched during construction are already
    // translated.
    lumi::installQtTranslations();
    if (args.size() == 1 && args[0] == QLatin1String("list")) {
        for (const QString& n : windowNames()) std::printf("%s\n", n.toUtf8().constData());
        return 0;
    }
    if (args.size() != 2) return kUsage;
    if (args[0].startsWith(QLatin1String("menu:"))) return drawMenu(args[0].mid(5), args[1]);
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
