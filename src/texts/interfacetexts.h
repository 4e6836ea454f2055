// The interface texts of the windows. Every window is laid out with
// simplified-script texts; its load handler first writes the texts the user
// sees from the window's own table (tables/<design name>.tsv, compiled in),
// walking the window's object tree by the design names kept as objectName.
//
// A table line is: kind TAB target TAB text. Texts are taken exactly, blanks
// included; '#' starts a comment line. Kinds:
//   title     -             the window's title
//   caption   Name | Name(i) a label, button, check box, option, menu item or panel
//   text      Name          a text box or combo box
//   tooltip   Bar/Key       a toolbar button's tooltip (Bar may be Name(i))
//   panel     Bar/N         a status-bar panel's text, N counted from 1
//   paneltip  Bar/N         a status-bar panel's tooltip
//   tab       Strip/N       a tab's caption, N counted from 1
// Name(i), element i of a control array, is the object named Name_i.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace lumi {

struct TextEntry {
    QString kind;
    QString target;
    QString text;
};

// The table of a window by its design name; empty when there is none.
QList<TextEntry> textTable(const QString& window);
// The design names of the windows that have a table.
QStringList textTableNames();

// Writes the window's table into it, in the table's order. Returns the
// entries that found no control ("kind target").
QStringList applyTextTable(QWidget* window, const QString& tableName);

// The entries of the table whose control is missing or shows another text,
// each as "kind target: why".
QStringList checkTextTable(QWidget* window, const QString& tableName);

// The same for a table given as entries.
QStringList applyTextEntries(QWidget* window, const QList<TextEntry>& table);
QStringList checkTextEntries(QWidget* window, const QList<TextEntry>& table);

// The control of a window by its design name ("Name" or "Name(i)"), not
// looking into the other windows it owns (menus are looked into).
QObject* findDesignControl(QWidget* window, const QString& designName);

}  // namespace lumi
