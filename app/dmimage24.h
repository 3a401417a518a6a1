#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

class TrCustomGlyphs;

// A list of same-sized pictures addressed by index from 0.
struct TImageList
{
    QSize imageSize;
    QList<QPixmap> images;

    int count() const { return int(images.size()); }
};

// The image module, made after the main window. Of its pictures only the two sort indicators of
// ImageFiltri (images 20 and 21) are drawn by anything: the module hands them to the grids as the
// process-wide sort glyphs when it is created.
class TDMImage24 : public QObject
{
    Q_OBJECT
public:
    explicit TDMImage24(QObject *parent = nullptr);
    // For a filter list other than the standard one; DataModuleCreate runs on it all the same.
    TDMImage24(TImageList filters, QObject *parent);

    // 26 pictures of 16 x 16; 20 is the ascending sort, 21 the descending one. The others are
    // not drawn by this program and stay empty.
    TImageList ImageFiltri;

    void DataModuleCreate();

    // The standard filter list.
    static TImageList standardFilterImages();
};

// The glyph set made by the last DataModuleCreate that made one, or null.
TrCustomGlyphs *dmImageGlyphs();
