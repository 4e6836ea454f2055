// Message boxes.  Every box the program shows goes through the current
// Prompts service, so tests script the answers and never block.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace lumi {

enum class PromptButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptAnswer { Ok, Yes, No, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    // title empty: the application title.
    virtual PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons,
                             PromptIcon icon = PromptIcon::None, int defaultButton = 0) = 0;
    void ok(const QString& text, const QString& title = {}, PromptIcon icon = PromptIcon::None) {
        ask(text, title, PromptButtons::Ok, icon);
    }
};

// The application title every box without a title of its own carries.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The service in use; by default a scripted one that fails loudly on any box,
// until the application installs the real one.
Prompts& prompts();
void setPrompts(std::shared_ptr<Prompts> p);

// Test double: answers from a script in order and records every box shown.
// A box with no scripted answer left is recorded as unexpected.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString text, title;
        PromptButtons buttons;
        PromptIcon icon;
    };
    void script(PromptAnswer a) { answers_.push_back(a); }
    // Every Ok-only box is answered Ok without a script entry.
    void setAcceptOkBoxes(bool on) { acceptOk_ = on; }
    PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons, PromptIcon icon,
                     int defaultButton) override;
    const std::deque<Shown>& shown() const { return shown_; }
    int unexpected() const { return unexpected_; }

private:
    std::deque<PromptAnswer> answers_;
    std::deque<Shown> shown_;
    bool acceptOk_ = true;
    int unexpected_ = 0;
};

}  // namespace lumi
