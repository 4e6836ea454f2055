// The real message boxes.
#pragma once

#include "prompts.h"

namespace lumi {

class QtPrompts : public Prompts {
public:
    PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons, PromptIcon icon,
                     int defaultButton) override;
};

}  // namespace lumi
