#pragma once

#include <QString>

#include <optional>

namespace ui::logic {

// Readers for values kept as text in the stored window state. Each gives nullopt for text it does
// not accept, so the caller keeps the design value of that entry.

// TRUE, YES, Y and FALSE, NO, N, in any letter case.
std::optional<bool> storedBool(const QString &text);
// Text for a boolean, in the form storedBool reads back.
QString storedBoolText(bool value);
// A whole number of pixels, zero or more.
std::optional<int> storedLength(const QString &text);
// Any whole number (a window position may lie left of or above the primary screen).
std::optional<int> storedInt(const QString &text);

} // namespace ui::logic
