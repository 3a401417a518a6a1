#pragma once

namespace support {

// number * numerator / denominator with a 64-bit product, rounded to the nearest integer with halves
// away from zero; -1 when denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// The density lengths designed at 96 dots per inch are scaled to: the logical dots per inch of the
// focus window's screen, else of the primary screen; 96 without a GUI application or a screen.
// Qt 6 already applies most of a screen's scale through the device pixel ratio, and layouts work in
// device-independent pixels; QScreen::logicalDotsPerInch reports only what remains (96 when the
// whole factor went into the ratio), so scaling by it never applies a factor twice.
int CurrentDotsPerInch();

// value designed for 96 dots per inch, at the current density or at dotsPerInch.
int ScaleForDpi(int value);
int ScaleForDpi(int value, int dotsPerInch);

} // namespace support
