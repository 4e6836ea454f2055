// lumitool edit IN.mjp SCRIPT OUT.mjp: edits a score as a user would, on the
// started main window offscreen: toolbar buttons, menu items, mouse clicks on
// the page and keys go through the window's own event handling and the tool
// command dispatcher; then the score is saved.  Message boxes, file dialogs
// and the tool windows answer from the script, so nothing waits for a user.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>
#include <cstdio>
#include <deque>
#include <memory>

#include "../lumitool.h"
#include "app/mainwindow.h"
#include "editing/edithost.h"
#include "editing/filecommands.h"
#include "model/geometry.h"
#include "model/linemaps.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/midiout.h"
#include "platform/prompts.h"

using namespace lumi;
using lumitool::kUsage;

namespace {

// Runs a script of editing commands against a main window and saves the result. runScript sets up
// the window and the scripted answers, loads the score, and hands the lines one by one to a
// Session, which turns them into triggered actions, mouse events and key events. Answers to boxes
// and text windows wait in queues that the Session fills and the prompt and dialog objects empty,
// so an answer must stand in the script before the command that needs it. The first line that
// fails ends the run without saving.
constexpr int kTwipsPerPixel = 15;

// Message boxes: printed to stderr, answered from the script's "answer"
// lines, else with the answer that changes least (OK, No, Cancel).
class ScriptPrompts : public Prompts {
public:
    // Used in script order, one for each box.
    std::deque<PromptAnswer> answers;
    PromptAnswer ask(const QString& text, const QString&, PromptButtons buttons, PromptIcon, int) override {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        // The next answer is given to whatever box comes up, without checking that the box has
        // such a button.
        if (!answers.empty()) {
            const PromptAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (buttons) {
            case PromptButtons::Ok:
            case PromptButtons::OkCancel: return PromptAnswer::Ok;
            case PromptButtons::YesNo: return PromptAnswer::No;
            case PromptButtons::YesNoCancel: return PromptAnswer::Cancel;
        }
        return PromptAnswer::Cancel;
    }
};

// The tool windows: the text window answers the script's last "text" line
// (OK), or is cancelled when that line was empty; the others close at once.
class ScriptToolDialogs : public ToolDialogs {
public:
    // Taken from the front: after "text a" and "text b" the first window gets a and the second b.
    // An entry without a value stands for a cancel.
    std::deque<std::optional<QString>> texts;
    void showTextEntry(int, int) override {
        std::optional<QString> t;
        if (!texts.empty()) {
            t = texts.front();
            texts.pop_front();
        }
        // An empty queue and a cancel entry both leave t without a value, so both close the window
        // with nothing entered.
        if (t && !t->isEmpty())
            form10().Text1 = *t;
        else
            form10().unload();
    }
};

// Gives the Windows key code for a script word, or 0 when there is none.
int keyCodeOf(const QString& word) {
    bool number = false;
    const int n = word.toInt(&number);
    // Only words of two or more characters are read as codes: "97" is key code 97, while "7" is
    // the digit key, code 55.
    if (number && word.size() > 1) return n;
    if (word.size() != 1) return 0;
    // Letters and digits have their capital character value as key code, so "a" and "A" both give
    // 65.
    const QChar c = word[0].toUpper();
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return c.unicode();
    // Punctuation keys have codes unlike their characters: "/" is character 47 but key 191.
    switch (c.unicode()) {
        case '/': return 191;
        case '.': return 190;
        case ',': return 188;
        case ';': return 186;
        case '\'': return 222;
        case '[': return 219;
        case '`': return 192;
        default: return 0;
    }
}

// The Qt key a Windows key code comes from (the inverse of the window's own mapping).
int qtKeyOf(int code, Qt::KeyboardModifiers& mods) {
    // Cleared on every call, so the caller gets no modifier left from an earlier key.
    mods = Qt::NoModifier;
    if (code >= 65 && code <= 90) return Qt::Key_A + (code - 65);
    if (code >= 48 && code <= 57) return Qt::Key_0 + (code - 48);
    // The keypad digits differ from those of the main row only by the modifier: 97 gives Key_1
    // with KeypadModifier, 49 gives Key_1 without it.
    if (code >= 96 && code <= 105) {
        mods = Qt::KeypadModifier;
        return Qt::Key_0 + (code - 96);
    }
    // Covers F1 to F12; 116, for one, is F5.
    if (code >= 112 && code <= 123) return Qt::Key_F1 + (code - 112);
    switch (code) {
        // As with the digits, the modifier tells the two keys apart: 111 is the slash of the pad
        // and 191 the one of the main block.
        case 106: mods = Qt::KeypadModifier; return Qt::Key_Asterisk;
        case 111: mods = Qt::KeypadModifier; return Qt::Key_Slash;
        case 107: mods = Qt::KeypadModifier; return Qt::Key_Plus;
        case 109: mods = Qt::KeypadModifier; return Qt::Key_Minus;
        case 191: return Qt::Key_Slash;
        case 190: return Qt::Key_Period;
        case 188: return Qt::Key_Comma;
        case 186: return Qt::Key_Semicolon;
        case 222: return Qt::Key_Apostrophe;
        case 219: return Qt::Key_BracketLeft;
        case 221: return Qt::Key_BracketRight;
        case 192: return Qt::Key_QuoteLeft;
        case 37: return Qt::Key_Left;
        case 38: return Qt::Key_Up;
        case 39: return Qt::Key_Right;
        case 40: return Qt::Key_Down;
        case 8: return Qt::Key_Backspace;
        case 13: return Qt::Key_Return;
        case 32: return Qt::Key_Space;
        case 45: return Qt::Key_Insert;
        // Makes key() report the code as one without a key.
        default: return 0;
    }
}

// Carries out script lines on a window it does not own. The window and both queue holders must
// outlive it, which runScript ensures by ending the session before it takes the window down.
class Session {
public:
    Session(Form1& w, ScriptPrompts& p, ScriptToolDialogs& d) : w_(w), prompts_(p), dialogs_(d) {}

    // One script line; an empty result is success, else what went wrong.
    QString run(const QStringList& words, const QString& rest) {
        // Only the command word ignores case; button keys and menu names are looked up as written.
        const QString verb = words[0].toLower();
        // Reads an optional number: "undo 3" gives 3 and a bare "undo" gives the fallback 1.
        auto count = [&](int i, int fallback) { return words.size() > i ? words[i].toInt() : fallback; };
        // Every command but text also checks its number of words, so one with too many or too few
        // falls through to the "cannot read" message.
        if (verb == QLatin1String("tool") && words.size() == 2) {
            QAction* a = w_.toolButton(words[1]);
            if (!a) return QStringLiteral("no toolbar button %1").arg(words[1]);
            a->trigger();
        } else if (verb == QLatin1String("menu") && words.size() == 2) {
            QAction* a = w_.menuItem(words[1]);
            if (!a) return QStringLiteral("no menu item %1").arg(words[1]);
            a->trigger();
        } else if ((verb == QLatin1String("click") || verb == QLatin1String("dblclick")) && words.size() == 4) {
            return clickShown(words[1].toInt(), words[2].toInt(), words[3].toInt(), verb == QLatin1String("dblclick"));
        } else if ((verb == QLatin1String("cell") || verb == QLatin1String("dblcell")) && words.size() == 4) {
            const int line = words[1].toInt();
            // Rebuilt for each command, because the lines before it may have changed the score.
            BuildLineMaps();
            const Model& m = model();
            if (!m.LineDisplayMap.inRange(line)) return QStringLiteral("line %1 is not in the score").arg(line);
            // A score line is turned into its display row first, so that scrolling and clicking
            // work the same for cell and click.
            return clickShown(m.LineDisplayMap[line], words[2].toInt(), words[3].toInt(), verb == QLatin1String("dblcell"));
        } else if (verb == QLatin1String("key") && words.size() == 2) {
            const int code = keyCodeOf(words[1]);
            if (code == 0) return QStringLiteral("unknown key %1").arg(words[1]);
            return key(code);
        } else if ((verb == QLatin1String("undo") || verb == QLatin1String("redo")) && words.size() <= 2) {
            QAction* a = w_.toolButton(QString::fromLatin1(verb == QLatin1String("undo") ? "a53" : "a54"));
            for (int i = count(1, 1); i > 0; --i) a->trigger();
        } else if (verb == QLatin1String("text")) {
            // Uses the rest of the line and not the split words, so that several spaces inside the
            // text survive.
            dialogs_.texts.push_back(rest.isEmpty() ? std::nullopt : std::optional<QString>(rest));
        } else if (verb == QLatin1String("answer") && words.size() == 2) {
            // Only queued here; the box that takes it comes from a later line.
            const QString a = words[1].toLower();
            if (a == QLatin1String("yes")) prompts_.answers.push_back(PromptAnswer::Yes);
            else if (a == QLatin1String("no")) prompts_.answers.push_back(PromptAnswer::No);
            else if (a == QLatin1String("ok")) prompts_.answers.push_back(PromptAnswer::Ok);
            else if (a == QLatin1String("cancel")) prompts_.answers.push_back(PromptAnswer::Cancel);
            else return QStringLiteral("unknown answer %1").arg(words[1]);
        } else if (verb == QLatin1String("status") && words.size() == 1) {
            if (QLabel* l = w_.statusPanel(1)) std::printf("status: %s\n", l->text().toUtf8().constData());
        } else {
            return QStringLiteral("cannot read \"%1\"").arg(words.join(QLatin1Char(' ')));
        }
        // Lets events posted by the command run before the next line is read. The click and key
        // commands return above and do not pass here.
        QCoreApplication::processEvents();
        return {};
    }

private:
    // Looked up by object name at each use; null when the window has no such child.
    QWidget* page() const { return w_.findChild<QWidget*>(QStringLiteral("Page")); }

    // A click of the left button on a cell of display row `shown`; the view
    // scrolls first when that row is not among the four on the window.
    QString clickShown(int shown, int column, int row, bool twice) {
        Model& m = model();
        // Needed here as well, since the click command arrives without having built the maps.
        BuildLineMaps();
        if (!m.DisplayLineMap.inRange(shown)) return QStringLiteral("display row %1 is not in the score").arg(shown);
        const int first = m.Settings.whole(S::FirstVisibleRow);
        // With first at 4 the window shows rows 4 to 7, so row 8 scrolls and row 7 does not.
        if (shown < first || shown > first + 3) {
            w_.scrollBar()->setValue(shown);
            QCoreApplication::processEvents();
        }
        const int line = m.DisplayLineMap[shown];
        // Worked out after any scrolling, so that it fits the view as it now stands. The positions
        // come in twips: 300 twips is pixel 20.
        const QPointF at(ColumnToX(column, line) / kTwipsPerPixel, LayerToY(row, shown) / kTwipsPerPixel);
        QWidget* p = page();
        if (!p) return QStringLiteral("the window has no page");
        // Sends straight to the page and returns once the event is handled. By Qt's convention
        // held is the state after the event: the left button for a press, none for a release.
        auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent e(type, at, p->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(p, &e);
        };
        // The pointer reaches the cell before the button goes down, as it would with a real mouse.
        send(QEvent::MouseMove, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        // Follows Qt's order for a double click: press, release, double click, release. The page
        // therefore handles a single click first.
        if (twice) {
            send(QEvent::MouseButtonDblClick, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::NoButton);
        }
        return {};
    }

    QString key(int code) {
        Qt::KeyboardModifiers mods;
        const int k = qtKeyOf(code, mods);
        if (k == 0) return QStringLiteral("key %1 has no key of the keyboard").arg(code);
        // The events go to the window's QWindow and not to a chosen widget, so they take the path
        // of real key presses. The handle is null until the native window exists.
        QWindow* target = w_.windowHandle();
        if (!target) return QStringLiteral("the window has no window handle");
        // No text is given with the event, so a handler has only the key and the modifiers to go
        // by.
        QKeyEvent down(QEvent::KeyPress, k, mods);
        QKeyEvent up(QEvent::KeyRelease, k, mods);
        QCoreApplication::sendEvent(target, &down);
        QCoreApplication::sendEvent(target, &up);
        return {};
    }

    Form1& w_;
    // The same objects that are installed for the program, so what is queued here reaches the next
    // box or text window.
    ScriptPrompts& prompts_;
    ScriptToolDialogs& dialogs_;
};

// Opens the script before any shared setting is changed, so an unreadable one returns 2 with
// nothing to undo. From the window's creation on, every outcome runs through the clean-up at the
// end.
int runScript(const QString& in, const QString& scriptPath, const QString& out) {
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", scriptPath.toUtf8().constData());
        return 2;
    }
    // The window's load writes its lists into the program folder and
    // registers the file type: both go to a folder of this run only.
    QTemporaryDir home;
    if (!home.isValid()) return 3;
    setProgramFolderForTesting(home.path());
    // Set before the window is built and loaded, so that whatever it looks up through these
    // variables lands in the temporary folder.
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());

    // Kept under its own type as well, because the session needs the answers queue that the
    // general Prompts type does not show.
    auto boxes = std::make_shared<ScriptPrompts>();
    setPrompts(boxes);
    setDialogs(std::make_shared<ScriptedDialogs>());
    auto window = std::make_unique<Form1>();
    // Holds a plain pointer to the window, so the window has to exist first.
    setServices(std::make_shared<MainWindowServices>(window.get()));
    setMidiOut(std::make_unique<RecordingOut>());
    window->load();
    auto tools = std::make_shared<ScriptToolDialogs>();
    setToolDialogs(tools);

    // As the open command reads a score: a fresh model, then the file.
    Newclear();
    const LoadResult r = LoadMus(in);
    std::fprintf(stderr, "Load %s\n", lumitool::resultName(r));
    int rc = 0;
    // A partial load goes on to the script; the other two skip it and go straight to the clean-up.
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) rc = 1;
    if (rc == 0) {
        model().ScoreFileName = QFileInfo(in).absoluteFilePath();
        // The score just read counts as unchanged until a script line edits it.
        model().Settings[S::Modified] = 0;
        window->XXSZ_Click();
        services().Drawwn(0);

        Session session(*window, *boxes, *tools);
        QTextStream text(&scriptFile);
        text.setEncoding(QStringConverter::Utf8);
        // Counts blank and comment lines too, so the number in a message is that of the line in
        // the script file.
        int number = 0;
        while (!text.atEnd()) {
            const QString line = text.readLine();
            ++number;
            const QString trimmed = line.trimmed();
            // A comment takes a whole line, indented or not. A '#' after a command counts as one
            // more of its words.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
            const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The rest begins right after the first space: "text la  la" gives "la  la" with both
            // spaces, while words holds three entries.
            const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
            const QString rest = space < 0 ? QString() : trimmed.mid(space + 1);
            const QString problem = session.run(words, rest);
            // The lines after a failed one would act on a score they do not expect, so the run
            // stops there and OUT is not written.
            if (!problem.isEmpty()) {
                std::fprintf(stderr, "%s:%d: %s\n", scriptPath.toUtf8().constData(), number, problem.toUtf8().constData());
                rc = 2;
                break;
            }
        }
        if (rc == 0 && !SaveMus(out)) rc = 3;
    }
    setToolDialogs(nullptr);
    // The window is destroyed while the services and the MIDI output are still set, so its
    // destructor can use them; they are dropped only afterwards.
    window.reset();
    setServices(nullptr);
    setMidiOut(nullptr);
    // Taken back before home goes out of scope and deletes the folder.
    setProgramFolderForTesting(QString());
    return rc;
}

}  // namespace

LUMITOOL_VERB("edit",
              "edit IN.mjp SCRIPT OUT.mjp\n"
              "                   edit a score on the main window offscreen, as the lines of SCRIPT say,\n"
              "                   then save it; one command a line, '#' starts a comment:\n"
              "                     tool KEY          press toolbar button KEY (a33 note 3, a37 rest, a29 blank ...)\n"
              "                     menu NAME         choose the menu item of that design name (undofh, jxjx ...)\n"
              "                     click D C R       left click on display row D, column C, row R of its line\n"
              "                                       (the view scrolls to D when it is not shown)\n"
              "                     cell L C R        the same on score line L\n"
              "                     dblclick D C R    double click; dblcell L C R on a score line\n"
              "                     key K             press and release key K: a letter, a digit, / . , ; ' [ `\n"
              "                                       or a Windows key code of two or more digits (97 = pad 1)\n"
              "                     undo [N]          the undo button N times (1 when left out); redo [N]\n"
              "                     text WORDS        the text window's next answer (OK); 'text' alone cancels\n"
              "                     answer yes|no|ok|cancel   the next message box's answer (else OK, No, Cancel)\n"
              "                     status            print the first status-bar panel\n"
              "                   exit 1: IN unreadable, 2: a script line (named on stderr), 3: OUT not written") {
    if (args.size() != 3) return kUsage;
    // The exit codes of runScript are the verb's own. None of them is kUsage, so a failed script
    // does not print the usage.
    return runScript(args[0], args[1], args[2]);
}
