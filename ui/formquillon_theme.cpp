#include "ui/formquillon.h"

#include "ui/themecolours.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>

namespace {

// Set while the window sets its own palette, which reports a palette change of its own.
bool applyingColours = false;

} // namespace

void TFormQuillon::applyDesktopColours()
{
    if (applyingColours)
        return;
    applyingColours = true;
    // The designer's form colour is the button face; everything else is the desktop's palette.
    QPalette colours = QApplication::palette(this);
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    if (memoSQL)
        ui::applyEditorPalette(memoSQL, QApplication::palette(memoSQL));
    applyingColours = false;
}
