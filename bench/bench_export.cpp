// Export of a large result: 1,000,000 rows of six columns from a RowStore, formatted as tab-separated
// text and written to a file through the program's own writer, then the same rows as clipboard text.
// Prints wall and CPU time and the process's peak memory before and after each step.
#include "dal/fieldinfo.h"
#include "dal/rowstore.h"
#include "ui/rowstoresource.h"
#include "logic/tsvexport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include <sys/resource.h>

namespace {

// Totals since the process began, so the cost of a step is the difference between two snapshots.
// The peak only ever rises, and its difference shows just what a step needed beyond the earlier
// maximum.
struct Usage
{
    double userSeconds;
    double systemSeconds;
    double peakMiB;
    double cpuSeconds() const { return userSeconds + systemSeconds; }
};

Usage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    // Linux gives ru_maxrss in KiB, so one division by 1024 makes MiB.
    return {seconds(usage.ru_utime), seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0};
}

const char *const Cities[] = {"Forlì", "Città di Castello", "Cefalù", "Sant'Agata", "Møller", "Zürich", "Ærø", "Kraków"};
const char *const Names[] = {"Anna", "Bruno", "Carla", "Dario", "Elena", "Fabio", "Gina", "Ugo"};

// Values depend only on the row index, so repeated runs export identical data. The six add calls
// between beginRow and endRow must keep the order of the field list in main.
void fill(dal::RowStore &store, const dal::FieldList &fields, int rows)
{
    store.reset(fields);
    std::string text;
    char buffer[64];
    for (int i = 0; i < rows; ++i) {
        store.beginRow();
        store.addUtf8(std::to_string(100000 + i));
        text = std::string(Names[i % 8]) + "_" + std::to_string(i % 997);
        store.addUtf8(text);
        text = std::string("codice-") + std::to_string(i * 7919 % 1000003) + "-" + Names[(i / 8) % 8];
        store.addUtf8(text);
        // Row 1234 gives "45658.34": 1234 * 37 = 45658, and 1234 % 100 = 34. The returned length
        // is passed on with the buffer.
        const int n = std::snprintf(buffer, sizeof buffer, "%d.%02d", (i * 37) % 100000, i % 100);
        store.addUtf8(buffer, n);
        // Days stop at 28 so that the date exists in any month. Row 1234 gives "2024-11-03
        // 10:34:20.234".
        const int m = std::snprintf(buffer, sizeof buffer, "2024-%02d-%02d %02d:%02d:%02d.%03d", 1 + i % 12, 1 + i % 28,
                                    i % 24, i % 60, (i / 60) % 60, i % 1000);
        store.addUtf8(buffer, m);
        // One row in five has no city, which takes the export through its null handling. The null
        // still has to be added, as it fills the sixth column.
        if (i % 5 == 0) {
            store.addNull();
        } else {
            text = std::string(Cities[i % 8]) + " – via Garibaldi " + std::to_string(i % 300);
            store.addUtf8(text);
        }
        store.endRow();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Arguments: [rows] [file], the second to skip the clipboard text.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    const dal::FieldList fields{{"ID", dal::FieldKind::Integer, 0},    {"NOME", dal::FieldKind::Text, 20},
                                {"CODICE", dal::FieldKind::Text, 30},  {"IMPORTO", dal::FieldKind::Float, 0},
                                {"CREATO", dal::FieldKind::DateTime, 0}, {"CITTA", dal::FieldKind::Text, 60}};
    dal::RowStore store;
    fill(store, fields, rows);
    // The baseline for the file export: taken after filling, so the cost of building the rows
    // stays out of the later differences.
    const Usage filled = usageNow();
    std::printf("rows: %d, columns: %d, store: %.1f MiB, peak memory after filling: %.1f MiB\n", rows,
                int(fields.size()), double(store.memoryBytes()) / 1048576.0, filled.peakMiB);

    // The directory and the exported file are removed when main returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    // Both exports read through this one source, so they format the same rows.
    logic::RowStoreSource source(fields, store);

    QElapsedTimer timer;
    timer.start();
    const logic::ExportResult result = logic::writeTabSeparatedFile(source, path);
    const double fileWall = double(timer.nsecsElapsed()) / 1e9;
    const Usage afterFile = usageNow();
    // A failed export is reported in the result, and the figures are skipped because they would
    // describe an incomplete file.
    if (!result.ok) {
        std::printf("export failed: %s\n", qPrintable(result.errorText));
        return 1;
    }
    std::printf("file: %lld lines, %.1f MB, encoding %s\n", static_cast<long long>(result.linesWritten),
                double(QFileInfo(path).size()) / 1e6, logic::localeFileEncoding().constData());
    // The increase is 0 when the export stayed below the peak already reached while filling.
    std::printf("file export: wall %.3f s, CPU %.3f s (user %.3f, system %.3f), peak memory %.1f MiB (+%.1f MiB over the filled store)\n",
                fileWall, afterFile.cpuSeconds() - filled.cpuSeconds(), afterFile.userSeconds - filled.userSeconds,
                afterFile.systemSeconds - filled.systemSeconds, afterFile.peakMiB, afterFile.peakMiB - filled.peakMiB);

    if (argc > 2 && std::string(argv[2]) == "file")
        return 0;
    timer.restart();
    const QString text = logic::tabSeparatedClipboardText(source);
    const double clipWall = double(timer.nsecsElapsed()) / 1e9;
    const Usage afterClip = usageNow();
    // CPU time is counted from the snapshot after the file export. The peak is for the complete
    // process and may stem from an earlier step.
    std::printf("clipboard text: %lld characters, wall %.3f s, CPU %.3f s (user %.3f, system %.3f), peak memory %.1f MiB\n",
                static_cast<long long>(text.size()), clipWall, afterClip.cpuSeconds() - afterFile.cpuSeconds(),
                afterClip.userSeconds - afterFile.userSeconds, afterClip.systemSeconds - afterFile.systemSeconds,
                afterClip.peakMiB);
    return 0;
}
