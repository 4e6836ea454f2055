#pragma once

#include "app/mainwindow.h"
#include "app/shell.h"
#include "app/startroutine.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/tips.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/midiout.h"
#include "editing/input.h"
#include "editing/toolcommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

// Each test starts from the model of a fresh start, scripted boxes, and an
// empty program folder.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir folder(lumi::ProgramFolder());
        for (const QString& f : folder.entryList(QDir::Files)) folder.remove(f);
        lumi::resetModel();
        lumi::resetShellState();
        lumi::setServices(nullptr);
        boxes = std::make_shared<lumi::ScriptedPrompts>();
        lumi::setPrompts(boxes);
        lumi::InitMessageTable();
        lumi::InitGlobals();
        lumi::InitTips();
        lumi::Newclear();
    }
    static QString inFolder(const QString& name) { return lumi::ProgramFolder() + name; }
    static bool shownText(const lumi::ScriptedPrompts& p, const QString& text) {
        for (const auto& s : p.shown())
            if (s.text == text) return true;
        return false;
    }
    std::shared_ptr<lumi::ScriptedPrompts> boxes;
};

// The main window as the shell procedures see it.
struct FakeView : lumi::ShellView {
    QString rows[4];
    QString panels[7];
    QString caption;
    int pageStep = -1;
    int scrollShown = 0;
    int cursorLeft = -1, cursorTop = -1;
    bool cursorOnPage = false;
    QString rowText(int k) const override { return rows[k]; }
    void setRowText(int k, const QString& t) override { rows[k] = t; }
    void showScrollBar() override { ++scrollShown; }
    void setScrollPageStep(int s) override { pageStep = s; }
    void setStatusPanel(int p, const QString& t) override { panels[p] = t; }
    void setCaption(const QString& c) override { caption = c; }
    void placeEntryCursor(int l, int t, bool onPage) override {
        cursorLeft = l;
        cursorTop = t;
        cursorOnPage = onPage;
    }
};

// A main window after the whole start, with a recording MIDI output; the
// first-start association writes into the given folder, not the user's own.
inline std::unique_ptr<lumi::Form1> startedMainWindow(const QTemporaryDir& xdg) {
    qputenv("XDG_CONFIG_HOME", (xdg.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (xdg.path() + QStringLiteral("/data")).toLocal8Bit());
    auto window = std::make_unique<lumi::Form1>();
    lumi::setServices(std::make_shared<lumi::MainWindowServices>(window.get()));
    lumi::StartOptions o;
    o.makeMidiOut = [] { return std::make_unique<lumi::RecordingOut>(); };
    o.printerUsable = [] { return true; };
    lumi::StartRoutine start(*window, o);
    if (start.run() != lumi::StartResult::Running) return nullptr;
    return window;
}

// Pixels dark enough to be ink.
inline int darkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 100;
    return n;
}

// A started main window, shown, with its page: for tests that deliver keys,
// clicks and menu commands as a user does.
class ShownWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        boxes->setAcceptOkBoxes(true);
        window_ = startedMainWindow(xdg_);
        ASSERT_NE(window_, nullptr);
        window_->show();
        page_ = window_->findChild<QWidget*>(QStringLiteral("Page"));
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        window_->close();
        window_.reset();
        lumi::setServices(nullptr);
        lumi::setInputWindow(nullptr);
        lumi::setToolWindow(nullptr);
    }
    // A key pressed and let go, to the window as the window system sends it.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, k, mods), up(QEvent::KeyRelease, k, mods);
        QCoreApplication::sendEvent(window_->windowHandle(), &down);
        QCoreApplication::sendEvent(window_->windowHandle(), &up);
    }
    void press(const char* key) {
        QAction* a = window_->toolButton(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }
    void choose(const char* item) {
        QAction* a = window_->menuItem(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    QString panel(int p) const { return window_->statusPanel(p) ? window_->statusPanel(p)->text() : QString(); }

    QTemporaryDir xdg_;
    std::unique_ptr<lumi::Form1> window_;
    QWidget* page_ = nullptr;
};
