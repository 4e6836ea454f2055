#include "savetarget.h"

#include "messages.h"
#include "model.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace lumi {

std::optional<QString> chooseSaveTarget(const QString& title, const QString& filter, const QString& initialName,
                                        PromptIcon overwriteIcon) {
    const Model& m = model();
    const auto chosen = dialogs().saveFile(title, filter, initialName);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    // Lets the dialog vanish before the question and the work that follows.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // Only a regular file is opened to see whether it is there: opening a pipe
    // would wait for a writer for ever.  Anything else that exists is asked
    // about as well, and the save then tells why it cannot write there.
    const QFileInfo info(*chosen);
    QFile existing(*chosen);
    const bool there = info.isFile() ? existing.open(QIODevice::ReadOnly) : info.exists();
    if (there) {
        existing.close();
        const PromptAnswer a = prompts().ask(m.MessageTable[Msg::OverwriteQuestion], m.MessageTable[Msg::OverwriteTitle],
                                             PromptButtons::YesNo, overwriteIcon, 1);
        if (a != PromptAnswer::Yes) return std::nullopt;
    }
    return chosen;
}

}  // namespace lumi
