#pragma once

#include <optional>

namespace ui::logic {

// The enabled state of Close, Save result and Copy decided when the event queue runs empty.
// No data set bound: nullopt, the three actions keep whatever state they have.
std::optional<bool> resultActionsEnabled(bool dataSetBound, bool dataSetOpen, bool tastiAbilitati);

} // namespace ui::logic
