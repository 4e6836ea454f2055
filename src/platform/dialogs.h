// The common dialogs: choosing a file to open or to save under.  Every dialog
// the program shows goes through the current Dialogs service, so tests script
// the results and never block.  The colour, font and printer choices join
// this interface (one virtual each, and a DialogKind) when their callers come;
// the font and print dialogs have.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace lumi {

enum class DialogKind { OpenFile, SaveFile, Font, Print, Colour };

// What a font dialog hands back: the Basic font dialog's name, size, bold and italic.
struct FontChoice {
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // filter: the Windows form "description|patterns|description|patterns...",
    // patterns separated by ";"; the first pair is the one selected.
    // initialName: the text of the name box; a pattern such as "*.mjp" only filters.
    // No value: the user cancelled.  The save dialog never asks about
    // overwriting; its caller does.
    virtual std::optional<QString> openFile(const QString& title, const QString& filter,
                                            const QString& initialName) = 0;
    virtual std::optional<QString> saveFile(const QString& title, const QString& filter,
                                            const QString& initialName) = 0;
    // A font dialog of screen and printer fonts starting on initial; no value: cancelled.
    virtual std::optional<FontChoice> chooseFont(const QString& title, const FontChoice& initial);
    // The print dialog on printer (printer choice, copies, print to file); false: cancelled.
    virtual bool printSetup(QPrinter& printer, const QString& title);
    // The colour dialog, starting on the colour given (0xBBGGRR, as stored in
    // the settings file); no value: cancelled.
    virtual std::optional<int32_t> chooseColour(int32_t initial);
};

// One pair of a Windows filter.
struct FileFilter {
    QString description;
    QStringList patterns;
};
// Splits "desc|pat;pat|desc|pat"; a trailing description without patterns is dropped.
std::vector<FileFilter> parseVbFilter(const QString& filter);
// The same as Qt name filters: "music Files (*.mjp)|*.mjp" gives "music Files (*.mjp)";
// a description that does not end with its patterns in brackets gets them appended.
QStringList qtNameFilters(const QString& filter);

// The service in use; by default a scripted one with an empty script, so an
// unexpected dialog is counted and cancelled, until the application installs
// the real one.
Dialogs& dialogs();
void setDialogs(std::shared_ptr<Dialogs> d);

// Test double: results from a script in order; every dialog shown is recorded.
// A dialog whose kind does not match the next script entry, or that finds the
// script empty, is counted as unexpected and cancelled (the entry stays).
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        DialogKind kind;
        QString title, filter, initialName;
    };
    void scriptOpen(const QString& path) { script_.push_back({DialogKind::OpenFile, path}); }
    void scriptSave(const QString& path) { script_.push_back({DialogKind::SaveFile, path}); }
    void scriptCancel(DialogKind kind) { script_.push_back({kind, QVariant()}); }
    void scriptFont(const FontChoice& f);
    // The print dialog is accepted with the printer writing a PDF to the path.
    void scriptPrintToPdf(const QString& path) { script_.push_back({DialogKind::Print, path}); }
    void scriptColour(int32_t colour) { script_.push_back({DialogKind::Colour, QVariant(colour)}); }

    std::optional<QString> openFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;
    std::optional<FontChoice> chooseFont(const QString& title, const FontChoice& initial) override;
    bool printSetup(QPrinter& printer, const QString& title) override;
    std::optional<int32_t> chooseColour(int32_t initial) override;

    const std::deque<Shown>& shown() const { return shown_; }
    int unexpected() const { return unexpected_; }
    // Script entries no dialog has taken.
    int pending() const { return static_cast<int>(script_.size()); }

private:
    struct Entry {
        DialogKind kind;
        QVariant result;  // invalid: cancel
    };
    // The result of the next entry when its kind matches; no value means cancel.
    std::optional<QVariant> take(DialogKind kind, const QString& title, const QString& filter,
                                 const QString& initialName);
    std::deque<Entry> script_;
    std::deque<Shown> shown_;
    int unexpected_ = 0;
};

}  // namespace lumi
