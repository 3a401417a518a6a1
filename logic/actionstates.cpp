/*
 * Derives the enabled state of the window's actions from the inputs alone, keeping nothing between
 * calls.
 */
#include "logic/actionstates.h"

namespace logic {

ActionStates actionStates(const ActionInputs &inputs)
{
    ActionStates states;
    states.connect = !inputs.connected;
    states.disconnect = inputs.connected;
    states.catalogue = inputs.connected;
    states.closeResult = inputs.resultActions;
    states.saveResult = inputs.resultActions;
    // Without a default case, a phase added to the enum but not here would leave copy at its
    // initial false.
    switch (inputs.copy) {
    case CopyPhase::None:
        states.copy = inputs.resultActions;
        break;
    case CopyPhase::Running:
        states.copy = false;
        break;
    case CopyPhase::Ended:
        states.copy = true;
        break;
    }
    return states;
}

} // namespace logic
