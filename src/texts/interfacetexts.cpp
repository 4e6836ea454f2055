#include "interfacetexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>
#include <utility>

static void initTableResources() { Q_INIT_RESOURCE(interfacetexts); }

namespace lumi {

namespace {

QString tablePath(const QString& window) { return QStringLiteral(":/lumiscore/texts/%1.tsv").arg(window); }

// Name(i) is the object Name_i.  Read by hand, not by a regular expression:
// the splash is the first to apply its texts, while the synthesizer's
// library loads on the start's thread, and a regular expression's first
// match on a thread makes its stack, registered under the dynamic loader's
// lock that the load holds.
QString objectNameOf(const QString& designName) {
    const qsizetype open = designName.lastIndexOf(QLatin1Char('('));
    const qsizetype close = designName.size() - 1;
    if (open < 1 || close - open < 2 || designName.at(close) != QLatin1Char(')')) return designName;
    const QStringView name = QStringView(designName).first(open);
    const QStringView index = QStringView(designName).sliced(open + 1, close - open - 1);
    if (name.contains(QLatin1Char('\n'))) return designName;
    for (const QChar c : index)
        if (!c.isDigit()) return designName;
    return name.toString() + QLatin1Char('_') + index.toString();
}

// Depth first, in creation order; another top-level window (a dialog the
// window owns) is not part of this one, but its menus are.
QObject* findIn(QObject* root, const QString& name, bool preferAction) {
    QObject* other = nullptr;
    QList<QObject*> todo = root->children();
    while (!todo.isEmpty()) {
        QObject* o = todo.takeFirst();
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
        if (o->objectName() == name) {
            if (!preferAction || qobject_cast<QAction*>(o)) return o;
            if (!other) other = o;
        }
        todo = o->children() + todo;
    }
    return other;
}

// Every named object of a window, found as findIn finds them (depth first,
// in creation order, the first action of a name before anything else of it),
// walked once for a whole table instead of once an entry.
class DesignIndex {
public:
    explicit DesignIndex(QWidget* window) : window_(window) { add(window); }
    QWidget* window() const { return window_; }
    QObject* find(const QString& name) const {
        const auto it = found_.constFind(name);
        if (it == found_.constEnd()) return nullptr;
        return it->action ? it->action : it->other;
    }

private:
    struct Found {
        QObject* action = nullptr;
        QObject* other = nullptr;
    };
    void add(QObject* root) {
        for (QObject* o : root->children()) {
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
            if (const QString& name = o->objectName(); !name.isEmpty()) {
                Found& f = found_[name];
                if (qobject_cast<QAction*>(o)) {
                    if (!f.action) f.action = o;
                } else if (!f.other) {
                    f.other = o;
                }
            }
            add(o);
        }
    }
    QWidget* window_;
    QHash<QString, Found> found_;
};

// The index of the window whose table is being applied, if any.
const DesignIndex*& currentIndex() {
    static const DesignIndex* index = nullptr;
    return index;
}

// The caption of an object, whatever kind of control it is.
void setCaption(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o)) m->menuAction()->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o)) g->setTitle(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(o)) p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(o)) t->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(o)) {
        // A list-only combo box shows its text while nothing is chosen.
        if (c->isEditable()) c->setEditText(text);
        else {
            c->setCurrentIndex(-1);
            c->setPlaceholderText(text);
        }
    } else o->setProperty("text", text);
}

QString captionOf(const QObject* o) {
    if (auto* a = qobject_cast<const QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<const QMenu*>(o)) return m->menuAction()->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o)) return g->title();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(o)) return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(o)) return t->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(o))
        return c->isEditable() || c->currentIndex() >= 0 ? c->currentText() : c->placeholderText();
    return o->property("text").toString();
}

bool hasCaption(const QObject* o) {
    return qobject_cast<const QAction*>(o) || qobject_cast<const QMenu*>(o) || qobject_cast<const QGroupBox*>(o) ||
           qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o) ||
           qobject_cast<const QComboBox*>(o) || o->property("text").isValid();
}

// "Bar/N" and "Bar/Key": the container and what is in it.
std::pair<QObject*, QString> splitTarget(QWidget* window, const QString& target) {
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return {nullptr, QString()};
    return {findDesignControl(window, target.left(slash)), target.mid(slash + 1)};
}

QLabel* panelOf(QObject* bar, const QString& number) {
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!bar || !ok || n < 1) return nullptr;
    const QList<QLabel*> panels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return n <= panels.size() ? panels[n - 1] : nullptr;
}

QAction* buttonOf(QObject* bar, const QString& key) {
    if (!bar) return nullptr;
    for (QAction* a : bar->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->objectName() == key) return a;
    if (auto* w = qobject_cast<QWidget*>(bar))
        for (QAction* a : w->actions())
            if (a->objectName() == key) return a;
    return nullptr;
}

// Reads or writes one entry; returns false when its control is missing.
// With shown set it fills in the text the control shows instead of writing.
bool visit(QWidget* window, const TextEntry& e, QString* shown) {
    if (e.kind == QLatin1String("title")) {
        if (shown) *shown = window->windowTitle();
        else window->setWindowTitle(e.text);
        return true;
    }
    if (e.kind == QLatin1String("caption") || e.kind == QLatin1String("text")) {
        QObject* o = findDesignControl(window, e.target);
        if (!o || !hasCaption(o)) return false;
        if (shown) *shown = captionOf(o);
        else setCaption(o, e.text);
        return true;
    }
    auto [bar, rest] = splitTarget(window, e.target);
    if (e.kind == QLatin1String("tooltip")) {
        QAction* a = buttonOf(bar, rest);
        if (!a) return false;
        if (shown) *shown = a->toolTip();
        else a->setToolTip(e.text);
        return true;
    }
    if (e.kind == QLatin1String("panel") || e.kind == QLatin1String("paneltip")) {
        QLabel* l = panelOf(bar, rest);
        if (!l) return false;
        const bool tip = e.kind == QLatin1String("paneltip");
        if (shown) *shown = tip ? l->toolTip() : l->text();
        else if (tip) l->setToolTip(e.text);
        else l->setText(e.text);
        return true;
    }
    if (e.kind == QLatin1String("tab")) {
        auto* tabs = qobject_cast<QTabBar*>(bar);
        const int i = rest.toInt() - 1;
        if (!tabs || i < 0 || i >= tabs->count()) return false;
        if (shown) *shown = tabs->tabText(i);
        else tabs->setTabText(i, e.text);
        return true;
    }
    return false;
}

QString describe(const TextEntry& e) { return e.kind + QLatin1Char(' ') + e.target; }

}  // namespace

QList<TextEntry> textTable(const QString& window) {
    static QHash<QString, QList<TextEntry>> cache;
    if (auto it = cache.constFind(window); it != cache.constEnd()) return *it;
    initTableResources();
    QList<TextEntry> table;
    QFile f(tablePath(window));
    if (f.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList parts = line.split(QLatin1Char('\t'));
            // A line not of three fields stays in the table, so the check names it.
            if (parts.size() != 3) table.append({QStringLiteral("malformed"), line, QString()});
            else table.append({parts[0], parts[1], parts[2]});
        }
    }
    cache.insert(window, table);
    return table;
}

QStringList textTableNames() {
    initTableResources();
    QStringList names;
    for (QString f : QDir(QStringLiteral(":/lumiscore/texts")).entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
        f.chop(4);
        names << f;
    }
    return names;
}

QObject* findDesignControl(QWidget* window, const QString& designName) {
    if (!window) return nullptr;
    const QString name = objectNameOf(designName);
    if (const DesignIndex* index = currentIndex(); index && index->window() == window) return index->find(name);
    return findIn(window, name, true);
}

QStringList applyTextEntries(QWidget* window, const QList<TextEntry>& table) {
    QStringList missing;
    if (!window) return missing;
    // Writing texts adds and removes no controls, so one walk serves the table.
    const DesignIndex index(window);
    struct Using {
        const DesignIndex* outer;
        explicit Using(const DesignIndex* i) : outer(std::exchange(currentIndex(), i)) {}
        ~Using() { currentIndex() = outer; }
    } using_(&index);
    for (const TextEntry& e : table)
        if (!visit(window, e, nullptr)) missing << describe(e);
    return missing;
}

QStringList checkTextEntries(QWidget* window, const QList<TextEntry>& table) {
    QStringList faults;
    for (const TextEntry& e : table) {
        QString shown;
        if (!window || !visit(window, e, &shown))
            faults << describe(e) + QStringLiteral(": no such control");
        else if (shown != e.text)
            faults << describe(e) + QStringLiteral(": shows \"%1\" instead of \"%2\"").arg(shown, e.text);
    }
    return faults;
}

QStringList applyTextTable(QWidget* window, const QString& tableName) {
    return applyTextEntries(window, textTable(tableName));
}

QStringList checkTextTable(QWidget* window, const QString& tableName) {
    const QList<TextEntry> table = textTable(tableName);
    if (table.isEmpty()) return {QStringLiteral("no table named %1").arg(tableName)};
    return checkTextEntries(window, table);
}

}  // namespace lumi
