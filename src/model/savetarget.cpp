#include "savetarget.h"

#include "messages.h"
#include "model.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFile>

namespace lumi {

std::optional<QString> chooseSaveTarget(const QString& title, const QString& filter, const QString& initialName,
                                        PromptIcon overwriteIcon) {
    const Model& m = model();
    const auto chosen = dialogs().saveFile(title, filter, initialName);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    // Lets the dialog vanish before the question and the work that follows.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    QFile existing(*chosen);
    if (existing.open(QIODevice::ReadOnly)) {
        existing.close();
        const PromptAnswer a = prompts().ask(m.MessageTable[Msg::OverwriteQuestion], m.MessageTable[Msg::OverwriteTitle],
                                             PromptButtons::YesNo, overwriteIcon, 1);
        if (a != PromptAnswer::Yes) return std::nullopt;
    }
    return chosen;
}

}  // namespace lumi
