#pragma once

namespace logic {

// Where a copy to the clipboard stands. Copy is off while one runs and on again once it has
// ended, whatever the result actions were, until the idle handler decides them again.
enum class CopyPhase { None, Running, Ended };

// What the enabled state of the window's actions follows.
struct ActionInputs
{
    // From the connection's "after connect" event until its "after disconnect".
    bool connected = false;
    // The idle handler's last decision on Close, Save result and Copy.
    bool resultActions = false;
    CopyPhase copy = CopyPhase::None;
};

// The actions whose state varies; every other action is always enabled.
struct ActionStates
{
    bool connect = false;
    bool disconnect = false;
    // Tables, Count and Fields.
    bool catalogue = false;
    bool closeResult = false;
    bool saveResult = false;
    bool copy = false;
};

ActionStates actionStates(const ActionInputs &inputs);

} // namespace logic
