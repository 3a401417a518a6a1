/*
 * Keeps "leave as is" apart from "disable", so callers must check for a value first.
 */
#include "logic/idleenabling.h"

namespace ui::logic {

std::optional<bool> resultActionsEnabled(bool dataSetBound, bool dataSetOpen, bool tastiAbilitati)
{
    if (!dataSetBound)
        return std::nullopt;
    return dataSetOpen && tastiAbilitati;
}

} // namespace ui::logic
