// Build-time tool: draws the scalable application icon at one size as PNG, through the same SVG
// image plug-in the program uses, so the hicolor sizes never drift from the SVG.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 4) {
        err << "usage: renderpng SVG SIZE PNG\n";
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull()) {
        err << "cannot read " << argv[1] << ": " << reader.errorString() << '\n';
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        err << "cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
