#include "support/translation.h"

#include "support/textutils.h"

#include <QLocale>
#include <QTranslator>

namespace support {

QString Translate(const QString &literal)
{
    return QCoreApplication::translate(TranslationContext, literal.toUtf8().constData());
}

QString TranslateWord(const QString &literal)
{
    return TextBeforeChar(Translate(literal), u'|');
}

bool installTranslations(QCoreApplication &app)
{
    // Owned by the application, so it stays installed for the program's whole life.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(), QStringLiteral("quillon"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace support
