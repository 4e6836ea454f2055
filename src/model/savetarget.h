// Choosing the file a save writes: the save dialog, then the overwrite
// question when a file of that name exists.
#pragma once

#include "platform/prompts.h"

#include <QString>
#include <optional>

namespace lumi {

// No value when the dialog was cancelled or the overwrite was refused.
std::optional<QString> chooseSaveTarget(const QString& title, const QString& filter, const QString& initialName,
                                        PromptIcon overwriteIcon);

}  // namespace lumi
