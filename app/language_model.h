// The language pickers' rows as a list model of the window.
#pragma once

#include <memory>

#include "src/state/languages.h"
#include "ui/toolkit/model.h"

namespace mirevox {

// A new model of the 30 picker rows; each picker gets a model of its own.
inline ui::ModelHandle<LanguageOption> language_model() {
    return std::make_shared<ui::VectorModel<LanguageOption>>(language_options());
}

}  // namespace mirevox
