/*
 * Registers the score type with the freedesktop desktop for the current user. CheckFirstRun stops
 * at once when the marker file exists; otherwise it calls registerFileType, which writes the
 * desktop entry and the MIME package, refreshes the database belonging to each file that was
 * written, and writes the marker only when nothing failed. Failures travel as text: an empty
 * string means success, and the messages are joined by line breaks for the user's prompt. The
 * desktop entry and the package must name the same MIME type, so both take it from one constant.
 */
#include "association.h"

#include "files.h"
#include "itemlist.h"
#include "prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lumi {

const char* const kScoreMimeType = "application/x-lumiscore-score";

namespace {

// A tool gets 5 s to start and 30 s to finish; the start limit also bounds the wait after a kill.
constexpr int kToolStartMs = 5000;
constexpr int kToolRunMs = 30000;

QString baseDir(const char* var, const char* fallback) {
    // The XDG rules ignore an empty or relative value.
    const QString v = qEnvironmentVariable(var);
    // cleanPath drops a trailing slash, so "/srv/data/" becomes "/srv/data" and the paths appended
    // later get a single separator. A relative value such as "data" falls through to the home
    // folder.
    if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

QString runningProgram() {
    // applicationFilePath needs an application object, so without one the /proc link is resolved
    // instead. The result can be empty when that link does not resolve; registerFileType reports
    // this as a failure.
    if (QCoreApplication::instance()) {
        const QString p = QCoreApplication::applicationFilePath();
        if (!p.isEmpty()) return p;
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Creates the folder of a file and writes the file; empty on success.
QString writeWithFolder(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so repeating the registration is
    // harmless here.
    if (!QDir().mkpath(folder)) return QStringLiteral("無法建立資料夾：") + folder;
    QString why;
    if (!writeFileAtomic(path, bytes, &why)) {
        QString line = QStringLiteral("無法寫入文件：") + path;
        if (!why.isEmpty()) line += QStringLiteral("（") + why + QStringLiteral("）");
        return line;
    }
    return {};
}

}  // namespace

QString desktopExecArgument(const QString& path) {
    // Inside a quoted argument ", `, $ and \ take a backslash; then the string
    // value doubles every backslash, and "%" is a field code unless doubled.
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // This must follow the loop, because it also doubles the backslashes added there: a$b becomes
    // a\$b and then a\\$b, while a single backslash in the path ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray desktopEntryBytes(const QString& program) {
    QString t;
    t += QStringLiteral("[Desktop Entry]\n");
    t += QStringLiteral("Type=Application\n");
    t += QStringLiteral("Name=Lumiscore\n");
    t += QStringLiteral("Comment=簡譜樂譜編輯\n");
    // The %f stays outside the quotes, since field codes are not expanded inside a quoted
    // argument. For /opt/my app/x the line reads Exec="/opt/my app/x" %f, and the desktop puts the
    // path of one file in its place.
    t += QStringLiteral("Exec=") + desktopExecArgument(program) + QStringLiteral(" %f\n");
    t += QStringLiteral("MimeType=") + QLatin1String(kScoreMimeType) + QStringLiteral(";\n");
    t += QStringLiteral("Terminal=false\n");
    t += QStringLiteral("Categories=AudioVideo;Audio;\n");
    return t.toUtf8();
}

QByteArray mimePackageBytes() {
    QString t;
    t += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    t += QStringLiteral("<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    t += QStringLiteral("  <mime-type type=\"") + QLatin1String(kScoreMimeType) + QStringLiteral("\">\n");
    t += QStringLiteral("    <comment>Lumiscore文件</comment>\n");
    t += QStringLiteral("    <glob pattern=\"*.mjp\"/>\n");
    t += QStringLiteral("  </mime-type>\n");
    t += QStringLiteral("</mime-info>\n");
    return t.toUtf8();
}

// The runner is set from the start, so registerFileType can call it without a check; setToolRunner
// has to come before that call to have an effect.
XdgAssociation::XdgAssociation(QString program) : program_(std::move(program)), runner_(&XdgAssociation::runTool) {}

QString XdgAssociation::dataHome() { return baseDir("XDG_DATA_HOME", ".local/share"); }
QString XdgAssociation::configHome() { return baseDir("XDG_CONFIG_HOME", ".config"); }
QString XdgAssociation::desktopEntryPath() { return dataHome() + QStringLiteral("/applications/lumiscore.desktop"); }
QString XdgAssociation::mimePackagePath() { return dataHome() + QStringLiteral("/mime/packages/lumiscore.xml"); }
QString XdgAssociation::markerPath() { return configHome() + QStringLiteral("/lumiscore/icon2003.mus"); }

bool XdgAssociation::markerExists() { return QFileInfo(markerPath()).isFile(); }

QString XdgAssociation::runTool(const QString& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return {};
    QProcess p;
    // Standard error is merged into standard output, so the readAll below also picks up the tool's
    // error messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    if (!p.waitForStarted(kToolStartMs)) return QStringLiteral("無法執行 ") + program + QStringLiteral("：") + p.errorString();
    if (!p.waitForFinished(kToolRunMs)) {
        // After the kill, a second bounded wait lets the process end before the QProcess object is
        // destroyed.
        p.kill();
        p.waitForFinished(kToolStartMs);
        return program + QStringLiteral(" 逾時未結束");
    }
    // A crash counts as a failure whatever the exit code says. The tool's output is cut to 300
    // characters to keep the prompt readable.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (out.size() > 300) out = out.left(300) + QStringLiteral("…");
        QString line = program + QStringLiteral(" 執行失敗（返回值 ") + QString::number(p.exitCode()) + QStringLiteral("）");
        if (!out.isEmpty()) line += QStringLiteral("：") + out;
        return line;
    }
    return {};
}

// Steps are independent where they can be: an unusable program path still lets the MIME package be
// written, and each failure is collected instead of ending the run. Repeating the whole run after
// a partial failure rewrites the same files.
QString XdgAssociation::registerFileType() {
    QStringList failures;
    const QString program = program_.isEmpty() ? runningProgram() : program_;
    bool entryWritten = false;
    if (program.isEmpty()) {
        failures << QStringLiteral("無法確定本程序的路徑");
    } else if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) {
        // A line break cannot be carried by a desktop entry at all.
        failures << QStringLiteral("本程序的路徑含有換行符：") + program;
    } else {
        const QString e = writeWithFolder(desktopEntryPath(), desktopEntryBytes(program));
        if (e.isEmpty()) entryWritten = true; else failures << e;
    }
    // The package does not contain the program path, so it is written even when the desktop entry
    // was not.
    const QString m = writeWithFolder(mimePackagePath(), mimePackageBytes());
    if (!m.isEmpty()) failures << m;

    if (m.isEmpty()) {
        // The tool takes the mime folder itself and reads the packages folder below it, hence the
        // parent of the package's folder.
        const QString e = runner_(QStringLiteral("update-mime-database"), {dataHome() + QStringLiteral("/mime")});
        if (!e.isEmpty()) failures << e;
    }
    if (entryWritten) {
        const QString e =
            runner_(QStringLiteral("update-desktop-database"), {dataHome() + QStringLiteral("/applications")});
        if (!e.isEmpty()) failures << e;
    }

    // The marker comes last, so an association that failed is tried again at the next start.
    if (failures.isEmpty()) {
        // markerExists tests only that the file is there, so its content, the program folder,
        // plays no part in that decision. If this write fails, the failure is reported and the
        // next start registers again.
        ItemWriter w;
        w.str(ProgramFolder()).empty().endLine();
        const QString e = writeWithFolder(markerPath(), w.bytes());
        if (!e.isEmpty()) failures << e;
    }
    return failures.join(QLatin1Char('\n'));
}

bool CheckFirstRun(Association& association) {
    if (association.markerExists()) return false;
    const QString failure = association.registerFileType();
    if (!failure.isEmpty()) {
        prompts().ask(QStringLiteral("無法登記樂譜文件（*.mjp）的打開方式，下次啟動時將再試一次。\n") + failure, QString(),
                      PromptButtons::Ok, PromptIcon::Warning);
    }
    // True means that the marker was missing, not that the registration succeeded.
    return true;
}

}  // namespace lumi
