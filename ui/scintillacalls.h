#pragma once

#include <Qsci/qsciscintillabase.h>

#include <QByteArrayView>

namespace ui {

// A Scintilla message with integer arguments. SendScintilla's overloads make such calls ambiguous
// when written out, hence this one spelling.
inline long sci(const QsciScintillaBase *editor, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    return editor->SendScintilla(message, wParam, lParam);
}

// The document's bytes from..to, read in place: valid until the next change of the text.
inline QByteArrayView byteRange(const QsciScintillaBase *editor, long from, long to)
{
    const auto address = sci(editor, QsciScintillaBase::SCI_GETRANGEPOINTER, from, to - from);
    return {reinterpret_cast<const char *>(address), to - from};
}

} // namespace ui
