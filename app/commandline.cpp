/*
 * Works in two stages around the creation of the window. parseCommandLine only fills a CommandLine
 * and touches no window: complaints are collected as texts, and a request for help or the version
 * returns early with an exit code and the text to print. applyCommandLine later writes the
 * complaints to the window's log and has checkDatabaseFile decide whether the named file can be
 * prepared for connecting.
 */
#include "app/commandline.h"

#include "app/databasefile.h"
#include "support/translation.h"
#include "ui/formquillon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

namespace app {

namespace {

QString translated(const char *literal)
{
    // QT_TRANSLATE_NOOP only marks a literal for the translation tools and returns it unchanged;
    // the lookup happens here, at run time.
    return support::Translate(QString::fromUtf8(literal));
}

// Options QGuiApplication and QApplication take themselves; they must not read as unknown here.
void addQtWindowOptions(QCommandLineParser &parser)
{
    // These must be declared as taking a value: otherwise, in "-style fusion shop.db", "fusion"
    // would be left over as the file to open.
    static const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                            "style", "stylesheet", "display", "geometry",
                                            "qwindowgeometry", "qwindowtitle", "qwindowicon", "session",
                                            "title", "name", "qmljsdebugger"};
    // The reverse holds here: declared with a value, "-reverse shop.db" would swallow the file
    // name.
    static const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString localPath(const QString &argument)
{
    // A file manager may hand over a file: address instead of a path.
    if (argument.startsWith(QLatin1String("file:")))
        return QUrl(argument).toLocalFile();
    return argument;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(translated(QT_TRANSLATE_NOOP(
        "Quillon", "Esegue istruzioni SQL su un database alla volta: origini dati ODBC, PostgreSQL, "
                   "MySQL/MariaDB, SQL Server e file SQLite, Access e Firebird.")));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 translated(QT_TRANSLATE_NOOP("Quillon", "Un file di database SQLite, Access o Firebird da aprire."
                                                                 " La scheda giusta si apre con il nome del file, pronta per Connect.")),
                                 QStringLiteral("[FILE]"));
    // Without this, "-style" would be read as the bundled short options s, t, y, l and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addQtWindowOptions(parser);

    CommandLine line;
    // parse(), unlike process(), neither prints nor ends the program, so an unknown option becomes
    // a log line and does not stop the start.
    parser.parse(arguments);
    const QStringList unknown = parser.unknownOptionNames();
    for (const QString &name : unknown) {
        // Words after a single dash were parsed as long options, so "-foo" is reported as "--foo",
        // and "-x" keeps its single dash.
        line.problems << translated(QT_TRANSLATE_NOOP("Quillon", "Opzione sconosciuta ignorata: %1 (quillon --help elenca le opzioni)."))
                             .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    // addHelpOption registers help-all as a separate option that isSet(help) does not cover. Both
    // print the same text, which leaves out the hidden Qt options.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.exitCode = 0;
        line.output = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.exitCode = 0;
        line.output = QCoreApplication::applicationName() + QLatin1Char(' ')
                      + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        line.file = localPath(files.first());
    // For "a.db b.db c.db" the first is kept and one problem names "b.db, c.db".
    if (files.size() > 1) {
        line.problems << translated(QT_TRANSLATE_NOOP("Quillon", "Si apre un file alla volta: ignorati %1."))
                             .arg(files.mid(1).join(QStringLiteral(", ")));
    }
    return line;
}

void applyCommandLine(TFormQuillon &window, const CommandLine &line)
{
    // Logged before the file is looked at, so they appear even when no file was given.
    for (const QString &problem : line.problems)
        window.AddToLog(problem);
    if (line.file.isEmpty())
        return;
    const DatabaseFileCheck check = checkDatabaseFile(line.file);
    if (!check.recognised) {
        window.AddToLog(check.problem);
        return;
    }
    window.prepareFileConnection(check.kind, check.absolutePath);
}

} // namespace app
