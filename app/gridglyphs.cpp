/*
 * Holds the installed set in a QPointer, which turns null by itself when the set is destroyed.
 */
#include "app/gridglyphs.h"

#include <QPointer>

namespace {
QPointer<TrCustomGlyphs> installedGlyphs;
} // namespace

TrCustomGlyphs::TrCustomGlyphs(QObject *owner)
    : QObject(owner)
{
}

TrCustomGlyphs *globalGlyphSet()
{
    return installedGlyphs.data();
}

void setGlobalGlyphSet(TrCustomGlyphs *glyphs)
{
    installedGlyphs = glyphs;
}
