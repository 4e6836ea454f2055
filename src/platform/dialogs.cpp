/*
 * Turns Windows filter strings into Qt name filters, holds the current Dialogs service, and
 * implements the scripted one. Each scripted dialog goes through take, which records the call,
 * compares its kind with the front of the script and hands back the stored result; the dialog then
 * converts that result to its own type. Script entries must therefore be queued in the order the
 * dialogs will appear.
 */
#include "dialogs.h"

#include <QPrinter>

namespace lumi {

std::vector<FileFilter> parseVbFilter(const QString& filter) {
    std::vector<FileFilter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in pairs: "A|*.a;*.b|B" splits into three, gives one filter with two
    // patterns, and drops the lone "B".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter f;
        f.description = parts[i].trimmed();
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            if (!t.isEmpty()) f.patterns << t;
        }
        // An empty pattern part, as in "All|", matches every file.
        if (f.patterns.isEmpty()) f.patterns << QStringLiteral("*");
        out.push_back(std::move(f));
    }
    return out;
}

QStringList qtNameFilters(const QString& filter) {
    QStringList out;
    for (const FileFilter& f : parseVbFilter(filter)) {
        const QString bracketed = QLatin1Char('(') + f.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // Qt reads the patterns from the bracket at the end of the text, so a
        // description that already ends with them is used as it stands.
        QString desc = f.description;
        // "Scores|*.a;*.b" gives "Scores (*.a *.b)". The comparison uses blanks between patterns,
        // so a description ending in "(*.a;*.b)" still gets the bracket appended.
        if (!desc.endsWith(bracketed)) desc = desc.isEmpty() ? bracketed : desc + QLatin1Char(' ') + bracketed;
        out << desc;
    }
    return out;
}

// The local static is created on first use, so the service exists however early it is asked for.
static std::shared_ptr<Dialogs>& current() {
    static std::shared_ptr<Dialogs> d = std::make_shared<ScriptedDialogs>();
    return d;
}
// The reference does not keep the service alive; fetch it anew after setDialogs.
Dialogs& dialogs() { return *current(); }
void setDialogs(std::shared_ptr<Dialogs> d) { current() = std::move(d); }

std::optional<QVariant> ScriptedDialogs::take(DialogKind kind, const QString& title, const QString& filter,
                                              const QString& initialName) {
    // Recorded before the check, so unexpected dialogs appear in the list too.
    shown_.push_back({kind, title, filter, initialName});
    if (script_.empty() || script_.front().kind != kind) {
        ++unexpected_;
        return std::nullopt;
    }
    QVariant r = script_.front().result;
    script_.pop_front();
    // A scripted cancel uses up its entry and is not counted as unexpected.
    if (!r.isValid()) return std::nullopt;
    return r;
}

std::optional<QString> ScriptedDialogs::openFile(const QString& title, const QString& filter,
                                                 const QString& initialName) {
    const auto r = take(DialogKind::OpenFile, title, filter, initialName);
    if (!r) return std::nullopt;
    return r->toString();
}

// These defaults act as a cancelled dialog, so a service has to implement only the two file
// dialogs.
std::optional<FontChoice> Dialogs::chooseFont(const QString&, const FontChoice&) { return std::nullopt; }
std::optional<int32_t> Dialogs::chooseColour(int32_t) { return std::nullopt; }
bool Dialogs::printSetup(QPrinter&, const QString&) { return false; }

void ScriptedDialogs::scriptFont(const FontChoice& f) {
    // The order name, size, bold, italic must match the indexes read in chooseFont.
    script_.push_back({DialogKind::Font, QVariantList{f.name, f.size, f.bold, f.italic}});
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const QString& title, const FontChoice& initial) {
    const auto r = take(DialogKind::Font, title, {}, initial.name);
    if (!r) return std::nullopt;
    const QVariantList v = r->toList();
    if (v.size() != 4) return std::nullopt;
    return FontChoice{v[0].toString(), v[1].toDouble(), v[2].toBool(), v[3].toBool()};
}

bool ScriptedDialogs::printSetup(QPrinter& printer, const QString& title) {
    const auto r = take(DialogKind::Print, title, {}, {});
    if (!r) return false;
    // Setting the format explicitly gives a PDF even when the path lacks that suffix. On cancel
    // the printer is left untouched.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(r->toString());
    return true;
}

std::optional<QString> ScriptedDialogs::saveFile(const QString& title, const QString& filter,
                                                 const QString& initialName) {
    const auto r = take(DialogKind::SaveFile, title, filter, initialName);
    if (!r) return std::nullopt;
    return r->toString();
}

std::optional<int32_t> ScriptedDialogs::chooseColour(int32_t initial) {
    // The starting colour is recorded as decimal text in the name field: 0x0000FF appears as
    // "255".
    const auto r = take(DialogKind::Colour, QString(), QString(), QString::number(initial));
    if (!r) return std::nullopt;
    return r->toInt();
}

}  // namespace lumi
