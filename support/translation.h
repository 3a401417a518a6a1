#pragma once

#include <QCoreApplication>
#include <QString>

// Translatable literals. The program's literals are Italian and serve as the keys of the catalogues
// (translations/quillon_<language>.ts, compiled into the support library's resources under :/i18n).
// One context holds them all, as the literals are unique texts across the program. Mark a literal
// where it stands with QT_TRANSLATE_NOOP("Quillon", "...") so that lupdate finds it.
namespace support {

inline constexpr char TranslationContext[] = "Quillon";

// The catalogue's text for literal, or literal itself when no catalogue has it.
QString Translate(const QString &literal);

// For literals of the form word " | " note: the translation up to its first bar, the space before
// the bar included ("gg | giorni per TempoImpiegato" gives "gg "). A translation without a bar gives
// the empty text, so a translator who dropped the note is noticed.
QString TranslateWord(const QString &literal);

// Loads the catalogue for the user's languages (QLocale::uiLanguages of the default locale) and
// installs it on app. False when no catalogue fits, which leaves the Italian literals in place.
bool installTranslations(QCoreApplication &app);

} // namespace support
