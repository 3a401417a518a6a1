#pragma once

#include <QObject>
#include <QPixmap>

// The grid component's glyph set: the pictures its grids draw, among them the sort indicators.
// A new set holds nothing; the grids fall back on the process-wide global set when they have none
// of their own.
class TrCustomGlyphs : public QObject
{
    Q_OBJECT
public:
    explicit TrCustomGlyphs(QObject *owner);

    QPixmap SortUp;
    QPixmap SortDown;
};

// The process-wide glyph set; null until one is installed or after the installed one is freed.
// The reference does not own the set.
TrCustomGlyphs *globalGlyphSet();
void setGlobalGlyphSet(TrCustomGlyphs *glyphs);
