/*
 * Keeps two process-wide values, the application title and the service that answers message boxes,
 * and holds the scripted service that stands in until another is set. Both values live in
 * function-local statics built at first use, so code running during static initialisation finds
 * them ready.
 */
#include "prompts.h"

namespace lumi {

static QString& titleStore() {
    static QString t = QStringLiteral("Lumiscore");
    return t;
}
QString applicationTitle() { return titleStore(); }
void setApplicationTitle(const QString& title) { titleStore() = title; }

static std::shared_ptr<Prompts>& current() {
    static std::shared_ptr<Prompts> p = std::make_shared<ScriptedPrompts>();
    return p;
}
// The reference lasts only as long as the service does: setPrompts drops this holder's share of
// the old one.
Prompts& prompts() { return *current(); }
void setPrompts(std::shared_ptr<Prompts> p) { current() = std::move(p); }

PromptAnswer ScriptedPrompts::ask(const QString& text, const QString& title, PromptButtons buttons,
                                  PromptIcon icon, int) {
    shown_.push_back({text, title.isEmpty() ? applicationTitle() : title, buttons, icon});
    if (!answers_.empty()) {
        const PromptAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // An Ok box reaches this point only once the script has run dry; while entries remain it uses
    // one up like any other box.
    if (buttons == PromptButtons::Ok && acceptOk_) return PromptAnswer::Ok;
    ++unexpected_;
    return buttons == PromptButtons::YesNoCancel || buttons == PromptButtons::OkCancel ? PromptAnswer::Cancel
                                                                                       : PromptAnswer::No;
}

}  // namespace lumi
