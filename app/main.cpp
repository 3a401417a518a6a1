#include "app/dmimage24.h"
#include "ui/application.h"
#include "ui/formquillon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ui::setUpApplication();

    // The window comes first, so it is the main window; nothing it does while being made may rely
    // on the image module, which exists by the time the window is shown.
    TFormQuillon FormQuillon;
    TDMImage24 DMImage24;

    FormQuillon.show();
    return application.exec();
}
