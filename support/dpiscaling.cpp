/*
 * Scales lengths designed at 96 dots per inch to a screen's density. ScaleForDpi takes the density
 * from its caller or from CurrentDotsPerInch and leaves the rounding to MulDiv.
 */
#include "support/dpiscaling.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace support {

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const qint64 product = qint64(number) * qint64(numerator);
    // Works on magnitudes because integer division truncates; half the divisor added first makes
    // it round. 5 at 144 dpi gives (720 + 48) / 96 = 8, for an exact 7.5, and -5 gives -8 once the
    // sign is back.
    const qint64 magnitude = (std::llabs(product) + std::llabs(qint64(denominator)) / 2) / std::llabs(qint64(denominator));
    const qint64 result = ((product < 0) != (denominator < 0)) ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}

int CurrentDotsPerInch()
{
    // qobject_cast keeps a plain QCoreApplication (a command-line tool, a test) from reaching the GUI.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96;
    QScreen *screen = nullptr;
    // No window of the program may have the focus, and then the primary screen decides.
    if (QWindow *window = QGuiApplication::focusWindow())
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return int(std::lround(screen->logicalDotsPerInch()));
}

int ScaleForDpi(int value, int dotsPerInch)
{
    return dotsPerInch == 96 ? value : MulDiv(value, dotsPerInch, 96);
}

int ScaleForDpi(int value)
{
    return ScaleForDpi(value, CurrentDotsPerInch());
}

} // namespace support
