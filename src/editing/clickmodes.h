// The edit modes a toolbar command puts the next click into: the live
// converter's join point, the column shifts, the paste of the block
// clipboard, the two corners of a block selection and of a beaming range.
// The click edit tries them after its hit test, before any tool; the first
// mode that is set takes the click.
#pragma once

#include "clickedit.h"

#include <QString>
#include <memory>

namespace lumi {

// What the modes need of the main window and the live converter's window
// beyond EditHost.  Everything defaults to nothing.
class ClickModeHost {
public:
    virtual ~ClickModeHost() = default;
    // Enables or disables the button with the key on Toolbar1(toolbar).
    virtual void enableToolButton(int toolbar, const QString& key, bool enabled) {}
    // The main window hides itself and stops its timer Timer1.
    virtual void hideMainWindowForConverter() {}
    // Shows the live converter's window Form4 modeless.
    virtual void showConverterWindow() {}
    // truebuttons: the toolbars and menus work again.
    virtual void truebuttons() {}
    // The first panel of the status bar.
    virtual void showStatus(const QString& text) {}
    // Runs Form4's Form_Load once more, then lets pending window messages run.
    virtual void reloadConverterWindow() {}
};
ClickModeHost& clickModeHost();
void setClickModeHost(std::shared_ptr<ClickModeHost> h);

// The modes as the click edit installs them by default.  Creating them also
// points the paste's Cls (restructure/clipboard.h) at EditHost::clearWindow,
// unless a paste view of another kind is installed already.
class StandardClickModes : public ClickModes {
public:
    StandardClickModes();
    bool handle(int branch, int column, int row, int line) override;
};

// The edit modes' branches by name, for tests and for callers that run one
// directly.  Each returns true when the click ends there.
bool pickJoinPoint(int column, int row, int line);
bool insertColumnsAllParts(int column, int row, int line);
// The status text of an all-parts insert refused because the score cannot grow to hold what it pushes on.
QString insertRefusedMessage();
// The same for an all-parts paste.
QString pasteRefusedMessage();
bool deleteColumnsAllParts(int column, int row, int line);
bool shiftColumnsOnePart(bool insert, int column, int row, int line);
bool pasteAllParts(int column, int row, int line);
bool pasteOnePart(int column, int row, int line);
bool blockCorner(bool first, int column, int row, int line);
bool beamRangeCorner(bool first, int column, int row, int line);

}  // namespace lumi
