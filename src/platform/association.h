// The score files' association with the program: opening a .mjp file from
// the desktop starts the program with the file's path.  Written once per
// user; a marker file records that it was done.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumi {

class Association {
public:
    virtual ~Association() = default;
    // True when the marker shows that the association was written for this user.
    virtual bool markerExists() = 0;
    // Writes the association and then the marker.  Empty when every step
    // succeeded; otherwise one line per failed step, fit to show the user.
    virtual QString registerFileType() = 0;
};

// The freedesktop way, per user: a desktop entry naming the program and the
// score type, a shared-mime-info package that maps *.mjp to that type, the
// two databases refreshed, and the marker in the config folder.
class XdgAssociation : public Association {
public:
    // Runs an external tool with an argument list; empty on success, else the failure.
    using ToolRunner = std::function<QString(const QString& program, const QStringList& args)>;

    // program: the binary the desktop entry starts; empty = the running one.
    explicit XdgAssociation(QString program = {});
    // Tests replace the refresh of the desktop databases.
    void setToolRunner(ToolRunner runner) { runner_ = std::move(runner); }

    bool markerExists() override;
    QString registerFileType() override;

    // $XDG_DATA_HOME and $XDG_CONFIG_HOME, or their defaults under the home folder.
    static QString dataHome();
    static QString configHome();
    static QString desktopEntryPath();   // applications/lumiscore.desktop
    static QString mimePackagePath();    // mime/packages/lumiscore.xml
    static QString markerPath();         // lumiscore/icon2003.mus in the config folder

    // The default runner: a missing tool is no failure (the desktop then finds
    // the files on its own scan); a tool that fails or hangs past its time is.
    static QString runTool(const QString& program, const QStringList& args);

private:
    QString program_;
    ToolRunner runner_;
};

extern const char* const kScoreMimeType;  // application/x-lumiscore-score

// The Exec key's argument for a path: quoted and escaped as the desktop-entry
// rules ask, so blanks, quotes, "$", "%" and "\" in the path survive.
QString desktopExecArgument(const QString& path);
QByteArray desktopEntryBytes(const QString& program);
QByteArray mimePackageBytes();

// At the end of the main window's load: without the marker, writes the
// association (and the marker once that succeeded) and tells the user when a
// step failed.  True when it was the first start.  The run goes on either way:
// the desktop picks up the association without a restart.
bool CheckFirstRun(Association& association);

}  // namespace lumi
