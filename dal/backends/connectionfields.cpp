/*
 * Checks connection parameters and words the refusals. Each check only reads the parameters,
 * returns silently when they pass and throws otherwise, so it has to run before the values are
 * handed to a driver.
 */
#include "dal/backends/connectionfields.h"

#include "dal/dberror.h"

#include <QCoreApplication>

namespace dal {

QString fieldLabel(const QString &param)
{
    // QT_TRANSLATE_NOOP only marks a label for extraction; the lookup happens at each call, so
    // this static table does not freeze the language.
    static const struct
    {
        const char *param;
        const char *label;
    } labels[] = {{"DataSource", QT_TRANSLATE_NOOP("Quillon", "Origine dati")}, {"Server", "Server"},  {"Port", QT_TRANSLATE_NOOP("Quillon", "Porta")},
                  {"Database", "Database"},       {"User_Name", QT_TRANSLATE_NOOP("Quillon", "Utente")}, {"Password", "Password"}};
    for (const auto &entry : labels) {
        if (param.compare(QLatin1String(entry.param), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("Quillon", entry.label);
    }
    // A name without a row is shown as it came, such as the lc_ctype that the Firebird backend
    // passes.
    return param;
}

void refuseNulCharacters(const ParamList &params)
{
    // Going through the lines instead of asking for known names also covers parameters that have
    // no label.
    for (const QString &line : params.lines()) {
        if (ParamList::valueOf(line).contains(QChar(0)))
            throw DbError(DbError::Kind::Connection,
                          QCoreApplication::translate("Quillon", "Il campo %1 contiene un carattere nullo (NUL), che non può essere trasmesso.")
                              .arg(fieldLabel(ParamList::nameOf(line).trimmed())));
    }
}

void refuseCharacter(const ParamList &params, const QString &param, QChar character, const QString &driver)
{
    if (params.value(param).contains(character))
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Il campo %1 contiene il carattere '%2', che il driver %3 non può trasmettere.")
                          .arg(fieldLabel(param), QString(character), driver));
}

// The same test as refuseCharacter; only the reason given to the user differs.
void refuseListSeparator(const ParamList &params, const QString &param, QChar character, const QString &client)
{
    if (params.value(param).contains(character))
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Il campo %1 contiene il carattere '%2', che il client %3 legge come separatore di più valori.")
                          .arg(fieldLabel(param), QString(character), client));
}

void refuseLongerThan(const ParamList &params, const QString &param, qsizetype units, const QString &driver)
{
    // A value of exactly the limit passes. Characters outside the basic plane count twice: with a
    // limit of 4, two emoji fit and a third makes 6.
    if (params.value(param).size() > units)
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Il campo %1 supera i %2 caratteri che il driver %3 può trasmettere.")
                          .arg(fieldLabel(param))
                          .arg(units)
                          .arg(driver));
}

} // namespace dal
