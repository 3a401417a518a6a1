// The English catalogue against the source: every text the program shows has an English
// translation that keeps its placeholders, no Italian text is left unmarked, and the catalogue is
// loaded for English and only for English.
#include "support/translation.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// Both the lupdate scan and the search for Italian text use this list, so a folder left out of it
// is covered by neither.
const QStringList sourceFolders = {u"app"_qs, u"ui"_qs, u"logic"_qs, u"support"_qs, u"dal"_qs, u"adapters"_qs};

// The environment variable wins over the path compiled in, which lets the test run against a
// source tree that has moved.
QString sourceDir()
{
    return qEnvironmentVariable("QUILLON_SOURCE_DIR", QStringLiteral(QUILLON_SOURCE_DIR_DEFAULT));
}

// One message of a .ts file; its context is not kept, so texts are told apart by their source
// alone.
struct Entry
{
    QString source;
    QString translation;
    bool finished = false;
};

// Collects the messages of a .ts file in file order. An unreadable or malformed file aborts the
// whole run, since an empty or partial list would let the loops over it pass without checking
// anything.
QList<Entry> readCatalogue(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QList<Entry> entries;
    QXmlStreamReader xml(&file);
    Entry current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"message") {
            // Starting afresh keeps a message from inheriting the source of the one before it.
            current = Entry();
        } else if (xml.name() == u"source") {
            current.source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QStringView type = xml.attributes().value(QLatin1String("type"));
            // Any type attribute, such as "unfinished", marks the entry as not finished. This is
            // read before readElementText, which moves the reader on to the closing tag.
            current.finished = type.isEmpty();
            current.translation = xml.readElementText();
            // The entry is stored at its translation, so the source element has to come first
            // within the message.
            entries << current;
        }
    }
    // The loop also ends on a parse error, and only this check tells that from a proper end of
    // file.
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return entries;
}

// Returns the markers sorted and with repeats kept, so a translation may reorder them but not lose
// or double one: "%2 of %1" gives the same list as "%1 di %2".
QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(u"%(\\d+|s)"_qs);
    QStringList found;
    for (const QRegularExpressionMatch &match : marker.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

// Words that only Italian text holds, whole words, and the accented letters English never uses.
const QRegularExpression &italianMarker()
{
    // The word boundaries keep "il" from matching inside "file". The accented letters stand
    // outside them, so a single one anywhere in the text is enough.
    static const QRegularExpression marker(
        u"(?i)\\b(il|lo|gli|del|della|delle|dei|degli|non|una|nel|nella|sono|stata|stato|impossibile|"
        "errore|attendere|connessione|riga|righe|tabella|tabelle|campi|campo|salva|salvate|apre|"
        "chiude|sfoglia|utente|porta|inizio|domanda|annulla|indicare|nome|valore|aperto|aperta|"
        "eseguito|istruzione|istruzioni|file di)\\b|[àèéìòù]"_qs);
    return marker;
}

// The code with comments, #include lines and raw string literals taken out; other string and
// character literals stay as written, so a "//" inside one is not read as a comment.
QString codeWithoutComments(const QString &text)
{
    // The scan goes character by character and the state decides what a quote or slash means, so a
    // quote in a comment opens nothing.
    enum class State { Code, LineComment, BlockComment, String, Character };
    State state = State::Code;
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    // True while only white space has been seen since the last newline, which lets an indented
    // #include be recognised too.
    bool lineStart = true;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < size ? text.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (lineStart && c == u'#' && text.mid(i, 8) == u"#include") {
                while (i < size && text.at(i) != u'\n')
                    ++i;
                // Steps back so that the loop's own increment lands on the newline, which is then
                // copied as ordinary code.
                --i;
                continue;
            }
            if (c == u'/' && next == u'/') {
                state = State::LineComment;
                continue;
            }
            if (c == u'/' && next == u'*') {
                state = State::BlockComment;
                ++i;
                continue;
            }
            if (c == u'"' && i > 0 && text.at(i - 1) == u'R') {
                // R"delim( ... )delim": keyword lists, never user text.
                const qsizetype open = text.indexOf(u'(', i);
                // Rebuilds the closing mark from the delimiter between the quote and the bracket;
                // with no delimiter it is just a bracket and a quote, so a lone quote inside the
                // literal doesn't end it.
                const QString end = u')' + text.mid(i + 1, open - i - 1) + u'"';
                const qsizetype close = text.indexOf(end, open);
                // The R was copied on the previous turn, before the quote showed what it was.
                out.chop(1);
                // Lands on the closing quote, which the loop then steps over; a literal that never
                // closes swallows the rest of the text.
                i = close < 0 ? size : close + end.size() - 1;
                continue;
            }
            if (c == u'"')
                state = State::String;
            else if (c == u'\'')
                state = State::Character;
            out += c;
            break;
        case State::LineComment:
            if (c == u'\n') {
                state = State::Code;
                // The newline is kept, so the next line still counts as a line start and an
                // #include there is found.
                out += c;
            }
            break;
        case State::BlockComment:
            if (c == u'*' && next == u'/') {
                state = State::Code;
                ++i;
            }
            break;
        case State::String:
        case State::Character:
            out += c;
            if (c == u'\\' && i + 1 < size) {
                out += next;
                ++i;
            } else if (c == (state == State::String ? u'"' : u'\'')) {
                state = State::Code;
            }
            break;
        }
        lineStart = c == u'\n' || (lineStart && c.isSpace());
    }
    return out;
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    // Compares a fresh scan of the source with the shipped catalogue, so a text added to the code
    // without a translation fails here. The scan writes to a temporary folder and leaves the
    // shipped file alone.
    void everyMarkedTextHasAFinishedEnglishTranslation()
    {
        // lupdate over the whole source, as the catalogue update does, into a scratch catalogue.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString scanned = scratch.filePath(u"scan_en.ts"_qs);
        QProcess lupdate;
        // The folder names passed below are relative to the source root.
        lupdate.setWorkingDirectory(sourceDir());
        lupdate.start(QStringLiteral(QUILLON_LUPDATE), sourceFolders + QStringList{u"-locations"_qs, u"none"_qs,
                                                                                  u"-no-obsolete"_qs, u"-ts"_qs, scanned});
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

        // Keyed by source text only: the same text in two contexts is one entry, and the later one
        // replaces the earlier.
        QHash<QString, Entry> shipped;
        for (const Entry &entry : readCatalogue(sourceDir() + u"/translations/quillon_en.ts"_qs))
            shipped.insert(entry.source, entry);
        const QList<Entry> marked = readCatalogue(scanned);
        // Without a lower limit, a scan that found nothing would leave nothing to miss and the
        // test would pass.
        QVERIFY2(marked.size() > 100, "lupdate found too few texts: the scan did not read the source");
        QStringList untranslated;
        for (const Entry &entry : marked) {
            const auto it = shipped.constFind(entry.source);
            // Missing, not finished and blank all count as untranslated.
            if (it == shipped.cend() || !it->finished || it->translation.trimmed().isEmpty())
                untranslated << entry.source;
        }
        QVERIFY2(untranslated.isEmpty(),
                 qPrintable(u"No English translation (run the catalogue update, then translate):\n  "_qs
                            + untranslated.join(u"\n  "_qs)));
    }

    void translationsKeepPlaceholdersAndNotes()
    {
        QStringList faults;
        for (const Entry &entry : readCatalogue(sourceDir() + u"/translations/quillon_en.ts"_qs)) {
            if (placeholders(entry.source) != placeholders(entry.translation))
                faults << entry.source + u"  ->  "_qs + entry.translation;
            // A "word | note" text is cut at its bar: a translation without one would show nothing.
            if (entry.source.contains(u" | "_qs) && !entry.translation.contains(u'|'))
                faults << entry.source + u"  ->  "_qs + entry.translation + u" (bar lost)"_qs;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(u"Placeholders differ:\n  "_qs + faults.join(u"\n  "_qs)));
    }

    // Checks the helper itself: {%1, %2} against {%1} must differ, or the test above could never
    // fail.
    void placeholderCheckCatchesALostPlaceholder()
    {
        QVERIFY(placeholders(u"Salvate %1 righe in \"%2\""_qs) != placeholders(u"Saved %1 rows"_qs));
        QVERIFY(placeholders(u"(ora \"%s\")"_qs) == placeholders(u"(time \"%s\")"_qs));
    }

    void noItalianTextIsLeftUnmarked()
    {
        // Comments, then every marked text, are taken out; an Italian string literal that remains is
        // one lupdate cannot see, so no catalogue could ever translate it.
        static const QRegularExpression marked(
            u"(?:translate|QT_TRANSLATE_NOOP)\\(\\s*\"Quillon\"\\s*,\\s*(?:\"(?:[^\"\\\\\\n]|\\\\.)*\"\\s*)+"_qs);
        // Group 1 is the text between the quotes. Newlines are excluded, so a stray quote can't
        // pair up with one on a later line.
        static const QRegularExpression literal(u"\"((?:[^\"\\\\\\n]|\\\\.)*)\""_qs);
        QStringList unmarked;
        int filesRead = 0;
        for (const QString &folder : sourceFolders) {
            QDirIterator files(sourceDir() + u'/' + folder, {u"*.cpp"_qs, u"*.h"_qs}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++filesRead;
                QString code = codeWithoutComments(QString::fromUtf8(file.readAll()));
                // The marked pattern runs on over adjacent literals, so a text split across
                // several source lines is removed whole.
                code.remove(marked);
                for (const QRegularExpressionMatch &m : literal.globalMatch(code)) {
                    // Only the text inside the quotes is tested; the report gives the path
                    // relative to the source root, the extra 1 dropping the slash.
                    if (italianMarker().match(m.captured(1)).hasMatch())
                        unmarked << path.mid(sourceDir().size() + 1) + u": "_qs + m.captured();
                }
            }
        }
        // A wrong source folder yields no files and thus no Italian text, which would look like
        // success.
        QVERIFY(filesRead > 50);
        QVERIFY2(unmarked.isEmpty(),
                 qPrintable(u"Italian text not marked for translation (wrap it in "
                            "QCoreApplication::translate(\"Quillon\", ...)):\n  "_qs
                            + unmarked.join(u"\n  "_qs)));
    }

    void commentsAndIncludesAreNotReadAsText()
    {
        const QString code = codeWithoutComments(
            u"#include \"il file.h\"\nint a; // \"Inizio\" here\n/* \"una\" */ f(\"x // y\", R\"(non \" la)\", '\"');"_qs);
        // The #include leaves its newline, the "//" in a string survives, the raw string vanishes
        // between its commas, and the quoted '"' opens no string.
        QCOMPARE(code, u"\nint a; \n f(\"x // y\", , '\"');"_qs);
    }

    void catalogueIsLoadedForEnglishOnly_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("C/POSIX") << QLocale::c() << false;
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy) << false;
        // A language without a catalogue keeps the Italian source texts; it does not fall back to
        // English.
        QTest::newRow("French, no catalogue") << QLocale(QLocale::French, QLocale::France) << false;
        QTest::newRow("German, no catalogue") << QLocale(QLocale::German, QLocale::Germany) << false;
        QTest::newRow("English, United States") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
        QTest::newRow("English, United Kingdom") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true;
        QTest::newRow("English, India") << QLocale(QLocale::English, QLocale::India) << true;
    }

    void catalogueIsLoadedForEnglishOnly()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, english);
        // installTranslations is given no locale, so the default must be set before the call.
        QLocale::setDefault(locale);
        const bool loaded = support::installTranslations(*QCoreApplication::instance());
        const QString shown = support::Translate(u"Attendere. Lavoro in corso..."_qs);
        // Cleans up before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the translator and locale to the next row. The search relies on installed
        // translators being children of the application.
        for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(QLocale::system());
        QCOMPARE(loaded, english);
        // Looks at a text as shown as well as the returned flag, so a catalogue that loads but
        // doesn't translate is caught.
        QCOMPARE(shown, english ? u"Please wait. Working..."_qs : u"Attendere. Lavoro in corso..."_qs);
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
