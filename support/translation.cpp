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
    // An installed catalogue (share/quillon/translations beside bin/) wins over the built-in one, so
    // that a corrected catalogue needs no rebuild.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillon/translations");
    for (const QString &folder : {installed, QStringLiteral(":/i18n")}) {
        if (translator->load(QLocale(), QStringLiteral("quillon"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace support
