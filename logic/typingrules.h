#pragma once

#include <QByteArrayView>
#include <QString>

namespace ui::logic {

// Where End takes the caret on a line given as UTF-8 bytes (blanks are ASCII, so byte offsets are
// safe): to the end of the text before trailing blanks, or to the line's end when the caret already
// stands there or the line holds nothing but blanks.
qsizetype enhancedEndOffset(QByteArrayView line, qsizetype caret);

// The display column of the first word that starts after 'column' on a line, counting tab stops
// every tabWidth columns; -1 when the line does not reach past 'column' or has no word after it.
// Tab uses it on the nearest line above that reaches past the caret.
int nextWordStartColumn(const QString &line, int column, int tabWidth);

// The display width of a line, counting tab stops every tabWidth columns.
int displayWidth(const QString &line, int tabWidth);

} // namespace ui::logic
