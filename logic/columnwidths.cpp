/*
 * Tests run from the smallest size up, so each one needs only its upper bound.
 */
#include "logic/columnwidths.h"

namespace logic {

int adjustedColumnWidth(int currentWidth, bool hidden, bool numeric, int size)
{
    if (hidden)
        return currentWidth;
    if (numeric || size < 5)
        return 50;
    if (size < 10)
        return 80;
    if (size < 20)
        return 100;
    return 140;
}

} // namespace logic
