/*
 * Shows Qt's file, font, print and colour dialogs over one parent window and turns a cancelled
 * choice into an empty optional or false. Opening and saving share run, which differs only in its
 * accept and file modes, and both share the folder of the last choice. Each call blocks in a modal
 * loop until the user has answered.
 */
#include "qtdialogs.h"

#include <QColorDialog>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace lumi {

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

void QtDialogs::setParentWidget(QWidget* parent) { parent_ = parent; }

std::optional<QString> QtDialogs::openFile(const QString& title, const QString& filter,
                                           const QString& initialName) {
    return run(false, title, filter, initialName);
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& filter,
                                           const QString& initialName) {
    return run(true, title, filter, initialName);
}

std::optional<FontChoice> QtDialogs::chooseFont(const QString& title, const FontChoice& initial) {
    QFont start;
    // An empty name or a size of 0 or less means no preference: Qt's default font keeps its own
    // family or size there.
    if (!initial.name.isEmpty()) start.setFamily(initial.name);
    if (initial.size > 0) start.setPointSizeF(initial.size);
    start.setBold(initial.bold);
    start.setItalic(initial.italic);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, start, parent_, title, QFontDialog::DontUseNativeDialog);
    if (!ok) return std::nullopt;
    return FontChoice{f.family(), f.pointSizeF(), f.bold(), f.italic()};
}

bool QtDialogs::printSetup(QPrinter& printer, const QString& title) {
    // The dialog works on the caller's printer itself, so an accepted setup is already in it and
    // only the yes or no is returned.
    QPrintDialog dlg(&printer, parent_);
    if (!title.isEmpty()) dlg.setWindowTitle(title);
    return dlg.exec() == QDialog::Accepted;
}

std::optional<QString> QtDialogs::run(bool save, const QString& title, const QString& filter,
                                      const QString& initialName) {
    QFileDialog dlg(parent_, title);
    // Qt's own dialog: the desktop's native one matches patterns case-sensitively,
    // so "SONG.MJP" from a Windows disk would be hidden by "*.mjp".
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
    // The caller asks its own overwrite question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user type a name that does not exist yet, which saving needs; ExistingFile
    // refuses one.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        dlg.selectNameFilter(filters.first());
    }
    // The remembered folder may have gone since, with a removed disk for instance; then, as at the
    // first dialog, the home folder is used.
    const QString folder = !lastFolder_.isEmpty() && QDir(lastFolder_).exists() ? lastFolder_ : QDir::homePath();
    dlg.setDirectory(folder);
    // A name with wildcards was the Windows dialog's way of filtering; the name filter does that here.
    const bool wildcard = initialName.contains(QLatin1Char('*')) || initialName.contains(QLatin1Char('?'));
    // Comes after setDirectory, so that a bare name is taken in that folder.
    if (!initialName.isEmpty() && !wildcard) dlg.selectFile(initialName);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    const QString path = chosen.first();
    // Reached only with a real choice, so a cancelled dialog leaves the remembered folder alone.
    lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

std::optional<int32_t> QtDialogs::chooseColour(int32_t initial) {
    // Stored colours keep the Windows byte order: red in the low byte.
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(start, parent_);
    if (!c.isValid()) return std::nullopt;
    // Packs the channels the way they were unpacked: 0x00FF8000 is red 0, green 128, blue 255, and
    // those three give 0x00FF8000 again. Whatever the initial value held above bit 23 is not
    // carried over.
    return static_cast<int32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

}  // namespace lumi
