#pragma once

#include <QColor>
#include <QPalette>

class QObject;
class QsciScintilla;

#include <functional>

// Colours that follow the desktop's palette, light or dark, and stay readable on it.
namespace ui {

// The contrast ratio of two colours as the accessibility guidelines define it: 1 (none) to 21.
double contrastRatio(const QColor &a, const QColor &b);

// True when the palette draws light text on a dark base.
bool isDarkPalette(const QPalette &palette);

// preferred if it reads at minRatio on background; otherwise preferred moved step by step toward
// text (the palette's own text colour, which reads on background), keeping as much of its hue as
// the ratio allows.
QColor readableOn(const QColor &preferred, const QColor &background, const QColor &text, double minRatio = 4.5);

// The grid's NULL marker: the palette's placeholder colour, made readable on its base.
QColor nullMarkerColour(const QPalette &palette);

// The statement editor's paper, text, caret, selection, margin and syntax colours from palette.
void applyEditorPalette(QsciScintilla *editor, const QPalette &palette);

// Calls react whenever the desktop's (the application's) palette changes, for as long as owner lives.
void onDesktopPaletteChange(QObject *owner, std::function<void()> react);

} // namespace ui
