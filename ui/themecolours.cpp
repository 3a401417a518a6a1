#include "ui/themecolours.h"

#include "ui/sqlhighlighter.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QEvent>

#include <cmath>

namespace ui {

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// An alpha colour as it shows on background.
QColor opaqueOn(const QColor &colour, const QColor &background)
{
    return colour.alpha() == 255 ? colour : mix(background, colour, colour.alphaF());
}

// The application object hears of a new palette first; windows with a palette of their own may not.
class PaletteWatcher : public QObject
{
public:
    PaletteWatcher(QObject *owner, std::function<void()> react) : QObject(owner), m_react(std::move(react))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
            m_react();
        return false;
    }

private:
    std::function<void()> m_react;
};

} // namespace

void onDesktopPaletteChange(QObject *owner, std::function<void()> react)
{
    new PaletteWatcher(owner, std::move(react));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkPalette(const QPalette &palette)
{
    return luminance(palette.color(QPalette::Base)) < luminance(palette.color(QPalette::Text));
}

QColor readableOn(const QColor &preferred, const QColor &background, const QColor &text, double minRatio)
{
    const QColor start = opaqueOn(preferred, background);
    for (int step = 0; step <= 20; ++step) {
        const QColor candidate = mix(start, text, step / 20.0);
        if (contrastRatio(candidate, background) >= minRatio)
            return candidate;
    }
    return text;
}

QColor nullMarkerColour(const QPalette &palette)
{
    return readableOn(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Base),
                      palette.color(QPalette::Text));
}

void applyEditorPalette(QsciScintilla *editor, const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    if (auto *highlighter = qobject_cast<SqlHighlighter *>(editor->lexer()))
        highlighter->applyPalette(palette);
    editor->setCaretForegroundColor(text);
    // The caret's line takes the info-tip background, as the desktop's other tools mark it; where the
    // editor's text would not read on it (a dark palette with a pale tip), a faint band of the text
    // colour over the paper marks it instead.
    const QColor tip = palette.color(QPalette::ToolTipBase);
    editor->setCaretLineBackgroundColor(contrastRatio(text, tip) >= 4.5 ? tip : mix(base, text, 0.08));
    editor->setSelectionBackgroundColor(palette.color(QPalette::Highlight));
    editor->setSelectionForegroundColor(palette.color(QPalette::HighlightedText));
    editor->setMarginsForegroundColor(text);
    editor->setMarginsBackgroundColor(palette.color(QPalette::Button));
    editor->setEdgeColor(mix(base, text, 0.25));
}

} // namespace ui
