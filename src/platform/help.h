// The program's help: a page of HTML shipped with the program, opened in the
// desktop's browser at the section of a context number.  Every help command
// goes through the current Help service, so tests record what was asked.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace lumi {

class Help {
public:
    virtual ~Help() = default;
    // The section of a context number (the keyboard window's is 1996); false
    // when nothing could be shown, the user having been told why.
    virtual bool showContext(int context) = 0;
    // The page from its beginning.
    virtual bool showContents() = 0;
};

// The service in use; a recorder until the application installs the real one.
Help& help();
void setHelp(std::shared_ptr<Help> h);

// Test double: records every request and answers that it was shown.
class RecordingHelp : public Help {
public:
    static constexpr int kContents = -1;
    bool showContext(int context) override {
        shown.push_back(context);
        return true;
    }
    bool showContents() override {
        shown.push_back(kContents);
        return true;
    }
    std::vector<int> shown;
};

// Hands a URL to the desktop's opener (xdg-open), which starts the browser
// or the program for a file, and returns at once.  False when the desktop
// has no opener at all; when the opener runs but ends in failure (no
// browser, no program for the page), `failed` runs later on the UI thread.
bool openOnDesktop(const QUrl& url, std::function<void()> failed);

// The page's file name, found in the program folder first, then where the
// program is installed or built.
constexpr const char* kHelpPageName = "Lumiscore.html";
// Where the page is; empty when none was found.
QString helpPagePath();
// The section of a context number: "#context-1996".
QString helpAnchor(int context);

// The real one: the page in the desktop's browser (QDesktopServices).  A
// missing page, or a desktop that opens nothing, is said in a message box.
class DesktopHelp : public Help {
public:
    using Opener = std::function<bool(const QUrl&)>;
    // opener: how a URL reaches the browser; the desktop's by default.
    explicit DesktopHelp(Opener opener = {});
    // Tests name the page instead of finding it; an empty path finds it again.
    void setPagePath(const QString& path) { page_ = path; }
    bool showContext(int context) override;
    bool showContents() override;
    // The page found by the last request, as a file URL with its section.
    QUrl lastUrl() const { return last_; }

private:
    bool open(const QString& fragment);
    Opener opener_;
    QUrl last_;
    QString page_;
};

}  // namespace lumi
