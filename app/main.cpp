#include "app/commandline.h"
#include "app/dmimage24.h"
#include "support/translation.h"
#include "ui/application.h"
#include "ui/formquillon.h"

#include <QApplication>

#include <cstdio>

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

    // The window comes first, so it is the main window; nothing it does while being made may rely
    // on the image module, which exists by the time the window is shown.
    TFormQuillon FormQuillon;
    TDMImage24 DMImage24;

    FormQuillon.show();
    app::applyCommandLine(FormQuillon, commandLine);
    return application.exec();
}
