#pragma once

namespace logic {

// The result grid's width for one column: a hidden column keeps currentWidth; a numeric one gets 50;
// any other by its field size (declared characters, 0 for dates, booleans and the like):
// below 5 → 50, 5 to 9 → 80, 10 to 19 → 100, 20 or more → 140. Pixels, not scaled for density.
int adjustedColumnWidth(int currentWidth, bool hidden, bool numeric, int size);

} // namespace logic
