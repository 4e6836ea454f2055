/*
 * Checks the conversion of Windows filter strings to Qt name filters, and the scripted dialogs
 * that stand in for real ones in tests. Scripted answers are used up in order; a call that does
 * not match the next one returns nothing and is counted.
 */
#include <gtest/gtest.h>

#include "platform/dialogs.h"

using namespace lumi;

// Readable failures: gtest finds this through QString's (global) namespace.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

TEST(Dialogs, WindowsFiltersBecomeQtNameFilters) {
    const struct {
        const char* vb;
        QStringList qt;
    } cases[] = {
        {"music Files (*.mjp)|*.mjp", {"music Files (*.mjp)"}},
        {"MIDI (*.mid;*.midi)|*.mid;*.midi", {"MIDI (*.mid;*.midi) (*.mid *.midi)"}},
        {"Pictures|*.bmp;*.jpg|All|*.*", {"Pictures (*.bmp *.jpg)", "All (*.*)"}},
        {"Odd (bmp, jpg)|*.bmp", {"Odd (bmp, jpg) (*.bmp)"}},
        {"No patterns|", {"No patterns (*)"}},
        {"", {}},
        {"dangling", {}},
    };
    // A label that already ends in its patterns as Qt writes them stays as it is. The MIDI label
    // has them with a semicolon, so a second bracket with spaces is added. Empty patterns become
    // *, and a label without a bar gives no filter.
    for (const auto& c : cases) EXPECT_EQ(qtNameFilters(QString::fromUtf8(c.vb)), c.qt) << c.vb;
}

TEST(Dialogs, ScriptedResultsCancelsAndSurprises) {
    ScriptedDialogs d;
    d.scriptOpen(QStringLiteral("/a.mjp"));
    d.scriptCancel(DialogKind::SaveFile);
    d.scriptSave(QStringLiteral("/b.mjp"));

    EXPECT_EQ(d.openFile(QStringLiteral("t"), QStringLiteral("f|*"), QStringLiteral("*.mjp")), QStringLiteral("/a.mjp"));
    // A scripted cancel looks like a surprise to the caller; only the unexpected count tells them
    // apart.
    EXPECT_EQ(d.saveFile({}, {}, {}), std::nullopt);
    EXPECT_EQ(d.unexpected(), 0);
    // The wrong kind is a surprise and leaves the entry for the right one.
    EXPECT_EQ(d.openFile({}, {}, {}), std::nullopt);
    EXPECT_EQ(d.unexpected(), 1);
    EXPECT_EQ(d.saveFile({}, {}, {}), QStringLiteral("/b.mjp"));
    EXPECT_EQ(d.saveFile({}, {}, {}), std::nullopt);
    EXPECT_EQ(d.unexpected(), 2);
    EXPECT_EQ(d.pending(), 0);

    // Three answered calls and two surprises: the surprises are recorded too.
    ASSERT_EQ(d.shown().size(), 5u);
    EXPECT_EQ(d.shown()[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(d.shown()[0].title, QStringLiteral("t"));
    EXPECT_EQ(d.shown()[0].filter, QStringLiteral("f|*"));
    EXPECT_EQ(d.shown()[0].initialName, QStringLiteral("*.mjp"));
}

}  // namespace
