// Statement editor under load: a 100,000-line text and a single 1 MB line, loaded, highlighted,
// commented over 10,000 selected lines and trimmed. Run with QT_QPA_PLATFORM=offscreen.
#include "ui/editoroperations.h"
#include "ui/sqleditor.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

using Sci = QsciScintillaBase;

// Cycles through four kinds of line: mixed statement, comment, indented clause and empty. The
// first holds characters of two, three and four UTF-8 bytes, so byte positions and character
// counts differ.
QString manyLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0:
            lines.append(QStringLiteral("SELECT c%1, 'città è 日本 😀', 4.5e2 FROM t%1").arg(i));
            break;
        case 1:
            lines.append(QStringLiteral("  -- commento %1").arg(i));
            break;
        case 2:
            lines.append(QStringLiteral("\tWHERE \"Nome\" = 'x' AND n > %1 /* nota */").arg(i));
            break;
        default:
            lines.append(QString());
        }
    }
    return lines.join(u'\n');
}

QString oneMegabyteLine()
{
    const QString piece = QStringLiteral("SELECT a, 'è日本', 42 FROM t WHERE x = 1; ");
    QString line;
    // The size is counted in UTF-8 bytes and grows by 256 pieces of 45 bytes, 11520 a step, so the
    // loop stops after 92 steps at 1059840 bytes, slightly over the megabyte.
    while (line.toUtf8().size() < 1024 * 1024)
        line += piece.repeated(256);
    return line;
}

template<typename Step>
double measure(Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char *what, double milliseconds)
{
    std::printf("%-60s %10.1f ms%s\n", what, milliseconds, milliseconds > 1000 ? "   OVER ONE SECOND" : "");
}

// From the start of line first to the end of line last, both counted from 0.
void selectLines(QsciScintilla &editor, int first, int last)
{
    // The end position excludes the line break, so the selection does not reach into the line
    // after last.
    editor.SendScintilla(Sci::SCI_SETSEL, ulong(editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, first)),
                         editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, last));
}

void run(QsciScintilla &editor, const char *name, const QString &text, bool block)
{
    std::printf("%s: %lld UTF-8 bytes\n", name, qlonglong(text.toUtf8().size()));
    // The repaint is synchronous; without it the painting would wait for the event loop and fall
    // outside the measured time.
    report("  load (set text, paint the first screen)", measure([&] {
               editor.setText(text);
               editor.viewport()->repaint();
           }));
    report("  highlight everything", measure([&] { editor.recolor(); }));
    if (block) {
        // Lines count from 0 and both ends are included: 29999 - 20000 + 1 = 10,000.
        selectLines(editor, 20000, 29999);
        report("  comment 10,000 selected lines", measure([&] { ui::toggleLineComments(&editor); }));
        // Works on the selection the first toggle leaves behind, so nothing may move the caret
        // between the two.
        report("  toggle the same 10,000 lines back", measure([&] { ui::toggleLineComments(&editor); }));
        report("  undo", measure([&] { editor.undo(); }));
        editor.SendScintilla(Sci::SCI_GOTOPOS, 0);
    } else {
        editor.SendScintilla(Sci::SCI_GOTOPOS, ulong(editor.SendScintilla(Sci::SCI_GETLENGTH) / 2));
        report("  comment the caret's line", measure([&] { ui::toggleLineComments(&editor); }));
        // Leaves ten bytes unselected at either end, so the line is only partly covered.
        editor.SendScintilla(Sci::SCI_SETSEL, 10, editor.SendScintilla(Sci::SCI_GETLENGTH) - 10);
        report("  uncomment it with most of it selected", measure([&] { ui::toggleLineComments(&editor); }));
    }
    report("  trim first character of every line", measure([&] { ui::trimFirstChar(&editor); }));
    report("  clear", measure([&] { ui::clearEdit(&editor); }));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QsciScintilla editor;
    ui::configureStatementEditor(&editor);
    editor.resize(1000, 600);
    editor.show();
    if (!QTest::qWaitForWindowActive(&editor)) {
        std::fprintf(stderr, "the editor window never became active\n");
        return 1;
    }
    editor.setFocus();
    // Handles the events left from showing the window, so that they are not charged to the first
    // load.
    QCoreApplication::processEvents();

    // Both runs share one editor; the clear that ends this one leaves it empty for the next.
    run(editor, "100,000 lines", manyLines(100000), true);
    run(editor, "one 1 MB line", oneMegabyteLine(), false);
    return 0;
}
