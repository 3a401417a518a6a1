#include "app/commandline.h"
#include "app/dmimage24.h"
#include "support/translation.h"
#include "ui/application.h"
#include "ui/formquillon.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    app::CommandLine commandLine;
    if (argc > 1) {
        // Read before the window's application object exists, so that --help and --version work
        // without a display; that object is made afresh below.
        QCoreApplication probe(argc, argv);
        ui::nameApplication();
        support::installTranslations(probe);
        commandLine = app::parseCommandLine(QCoreApplication::arguments());
        if (commandLine.exitCode) {
            std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
            return *commandLine.exitCode;
        }
        for (const QString &problem : commandLine.problems)
            std::fprintf(stderr, "quillon: %s\n", problem.toLocal8Bit().constData());
    }

    QApplication application(argc, argv);
    ui::setUpApplication();

    // The window comes first, so it is the main window; nothing it does while being made or shown
    // may rely on the image module. The module draws its pictures, which needs the picture plug-in
    // and a bold font, so it is made on the first turn of the event loop, after the window is up and
    // before any input can reach a grid.
    TFormQuillon FormQuillon;
    std::optional<TDMImage24> DMImage24;

    FormQuillon.show();
    QTimer::singleShot(0, &FormQuillon, [&DMImage24] { DMImage24.emplace(); });
    app::applyCommandLine(FormQuillon, commandLine);
    return application.exec();
}
