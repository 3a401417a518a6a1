/*
 * Checks that a TDMImage24 takes images 20 and 21 of its list as the up and down sort pictures and
 * installs them as the global glyph set. A list too short to hold index 21 must leave the global
 * set as it was. The tests read the result through globalGlyphSet(), which outlives a single test,
 * so it is reset between them.
 */
#include "app/dmimage24.h"
#include "app/gridglyphs.h"

#include <QTest>

// The image module hands its two sort pictures to the grids as the process-wide glyph set.
class ImageModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void filterListSize_data();
    void filterListSize();
    void standardListInstallsItsSortPictures();

private:
    static TImageList numberedList(int count)
    {
        TImageList list{QSize(16, 16), {}};
        for (int i = 0; i < count; ++i) {
            QPixmap picture(16, 16);
            // Each index gets its own colour: image 20 is (20, 235, 7) and image 21 is (21, 234,
            // 7), so swapped or shifted sort pictures fail the comparison.
            picture.fill(QColor(i, 255 - i, 7));
            list.images.append(picture);
        }
        return list;
    }
};

void ImageModuleTest::cleanup()
{
    // QtTest runs this after each data row too, so a row cannot start with a set left by the one
    // before.
    setGlobalGlyphSet(nullptr);
}

void ImageModuleTest::filterListSize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("installs");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("21 images, one short") << 21 << false;
    QTest::newRow("22 images, just enough") << 22 << true;
    QTest::newRow("26 images") << 26 << true;
}

void ImageModuleTest::filterListSize()
{
    QFETCH(int, count);
    QFETCH(bool, installs);
    // Whatever the global held before is replaced only when a set is installed.
    QObject previousOwner;
    // Owned by previousOwner, which is declared before the module and so destroyed after it.
    auto *previous = new TrCustomGlyphs(&previousOwner);
    setGlobalGlyphSet(previous);

    TDMImage24 module(numberedList(count), nullptr);
    if (!installs) {
        QCOMPARE(globalGlyphSet(), previous);
        QVERIFY(module.findChildren<TrCustomGlyphs *>().isEmpty());
        return;
    }
    TrCustomGlyphs *glyphs = globalGlyphSet();
    QVERIFY(glyphs && glyphs != previous);
    QCOMPARE(glyphs->parent(), &module);
    QCOMPARE(dmImageGlyphs(), glyphs);
    QCOMPARE(glyphs->SortUp.toImage(), module.ImageFiltri.images.at(20).toImage());
    QCOMPARE(glyphs->SortDown.toImage(), module.ImageFiltri.images.at(21).toImage());
    QVERIFY(glyphs->SortUp.toImage() != glyphs->SortDown.toImage());
}

void ImageModuleTest::standardListInstallsItsSortPictures()
{
    {
        TDMImage24 module;
        QCOMPARE(module.ImageFiltri.count(), 26);
        QCOMPARE(module.ImageFiltri.imageSize, QSize(16, 16));
        TrCustomGlyphs *glyphs = globalGlyphSet();
        QVERIFY(glyphs);
        QCOMPARE(glyphs->SortUp.size(), QSize(16, 16));
        QCOMPARE(glyphs->SortDown.size(), QSize(16, 16));
        QVERIFY(glyphs->SortUp.toImage() != glyphs->SortDown.toImage());
    }
    // The set goes with its module; the global reference does not dangle.
    QCOMPARE(globalGlyphSet(), nullptr);
}

QTEST_MAIN(ImageModuleTest)
#include "tst_imagemodule.moc"
