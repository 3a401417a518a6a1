#pragma once

#include <QStringList>

namespace ui::logic {

// Every line without its first character; empty lines stay empty. A character outside the Basic
// Multilingual Plane is dropped whole: taking only the first half of its surrogate pair would leave
// text that cannot be stored.
QStringList trimFirstCharacter(const QStringList &lines);

} // namespace ui::logic
