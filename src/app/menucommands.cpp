/*
 * Connects menu items of the main window to their commands and holds the handlers for the desktop
 * picture, two colours, the debug tempo and the note-count captions. wireMenuCommands looks the
 * items up by design name, so they must exist before it runs. The handlers keep no state of their
 * own: they change the shared model or drawing, and those that alter the page's look finish with
 * repaint, while the tempo ones report in the status bar.
 */
#include "menucommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>

#include "drawing/atlas.h"
#include "mainwindow.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/settings_index.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "layout/layout_windows.h"
#include "midiin/staffimport.h"
#include "platform/help.h"
#include "texts/about.h"
#include "texts/weblinks.h"

namespace lumi {

namespace {

// An index into the settings array, not a count itself; M4_Click reads the number stored there.
constexpr int kDebugNoteCount = 1105;
// Descriptions and their patterns alternate between the bars. The second pair lets any file
// through, so M32_Click still has to check that the choice loads.
const char* const kPictureFilter =
    "Graphic Files (*.BMP;*.Gif;*.JPG;*.PNG)|*.BMP;*.GIF;*.JPG;*.PNG|All Files(*.*)|*.*";

void repaint() {
    services().Drawwn(0);
    model().Settings[S::CursorPatchInvalid] = 1;
}

// Basic's Str$: a leading blank for numbers that are not negative.
QString basicStr(int v) { return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v); }

}  // namespace

void M32_Click(Form1& w) {
    Model& m = model();
    const std::optional<QString> path =
        dialogs().openFile(m.MessageTable[Msg::PictureDialogTitle], QString::fromLatin1(kPictureFilter), QString());
    if (!path) {
        // Cancelling keeps the picture; taking it away is asked for.
        if (drawing().backgroundPicture.isNull()) return;
        if (prompts().ask(QStringLiteral("取消桌面背景圖片嗎？"), QString(), PromptButtons::YesNo, PromptIcon::Question) !=
            PromptAnswer::Yes)
            return;
        drawing().backgroundPicture = QImage();
        m.BackgroundPicture = QString();
        repaint();
        return;
    }
    // Loaded into a local first, so a file that fails to load leaves both the current picture and
    // its stored path untouched.
    const QImage picture = loadPictureFile(*path);
    if (picture.isNull()) {
        prompts().ok(QStringLiteral("「%1」不是能顯示的圖片，桌面背景保持原樣。").arg(*path), QString(), PromptIcon::Warning);
        return;
    }
    drawing().backgroundPicture = picture;
    m.BackgroundPicture = *path;
    repaint();
}

void YSSZ2_Click(Form1&) {
    Model& m = model();
    const std::optional<int32_t> c = dialogs().chooseColour(m.BackgroundColour);
    // Tests for an absent choice, not for zero: colour 0 is a real value and is stored.
    if (!c) return;
    m.BackgroundColour = *c;
    repaint();
}

void KCXTYS_Click(Form1&) {
    Model& m = model();
    const std::optional<int32_t> c = dialogs().chooseColour(m.SeZi.Value);
    if (!c) return;
    m.SeZi.Value = *c;
    repaint();
}

void WYZSUWES_Click(Form1& w) {
    SettingsArray& s = model().Settings;
    // The limit is tested before the step, so 570 becomes 590 and then stays. The panel is
    // rewritten even when nothing changed.
    if (s[S::Tempo] < 580) s[S::Tempo] += 20;
    w.setStatusPanel(2, QStringLiteral("调试速度:") + basicStr(s.whole(S::Tempo)));
}

void YZSDJRS_Click(Form1& w) {
    SettingsArray& s = model().Settings;
    // Likewise tested before the step: 40 still drops to 20, where it stops.
    if (s[S::Tempo] > 30) s[S::Tempo] -= 20;
    w.setStatusPanel(2, QStringLiteral("调试速度:") + basicStr(s.whole(S::Tempo)));
}

void M4_Click(Form1& w) {
    const float n = model().Settings[kDebugNoteCount];
    // Up to seven significant digits without trailing zeros, so 5 shows as "5".
    const QString number = QString::number(static_cast<double>(n), 'g', 7);
    if (QAction* a = w.menuItem(QStringLiteral("JWGYF"))) a->setText(number + QStringLiteral(" 加五个音符"));
    if (QAction* a = w.menuItem(QStringLiteral("JIANWGYF"))) a->setText(number + QStringLiteral(" 减五个音符"));
}

// Call once per window, since a second call would connect the handlers again and run each command
// twice.
void wireMenuCommands(Form1& w) {
    auto on = [&w](const char* name, std::function<void()> f) {
        // Names without an item are skipped silently. Passing w as context ends the connection
        // with the window, which the lambdas hold by reference.
        if (QAction* a = w.menuItem(QString::fromUtf8(name))) QObject::connect(a, &QAction::triggered, &w, f);
    };
    // Hidden and disabled as designed; the command is there all the same.
    on("调五线谱", [] { 调五线谱_Click(); });
    on("m32", [&w] { M32_Click(w); });
    on("YSSZ2", [&w] { YSSZ2_Click(w); });
    on("KCXTYS", [&w] { KCXTYS_Click(w); });
    on("WYZSUWES", [&w] { WYZSUWES_Click(w); });
    on("YZSDJRS", [&w] { YZSDJRS_Click(w); });
    on("bbsm2", [&w] { ShowAboutBox(&w); });
    on("BMSZ", [&w] { showPageSetup(&w); });
    // The help overview: the help page from its beginning.
    on("ZQXTBZ", [] { help().showContents(); });
    on("fwzyy", [] { OpenWebPage(webLinks().HomePageAddress); });
    on("fwzy", [] { OpenWebPage(webLinks().SecondSiteAddress); });
    on("yyjlts", [] { OpenWebPage(webLinks().ChatPageAddress); });
    on("yyjlt", [] { OpenWebPage(webLinks().CommunityPageAddress); });
    on("cxzlt", [] { OpenWebPage(webLinks().ForumPageAddress); });
    // Hooked to the submenu's opening, so the captions pick up the current number each time before
    // they are seen.
    if (QAction* m4 = w.menuItem(QStringLiteral("M4")); m4 && m4->menu())
        QObject::connect(m4->menu(), &QMenu::aboutToShow, &w, [&w] { M4_Click(w); });
}

}  // namespace lumi
