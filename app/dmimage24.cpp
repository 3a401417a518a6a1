#include "app/dmimage24.h"

#include "app/gridglyphs.h"
#include "ui/imagelists.h"

#include <QIcon>
#include <QPointer>

namespace {

constexpr int filterImageCount = 26;
constexpr int sortUpImage = 20;
constexpr int sortDownImage = 21;

// The module's own reference to the glyph set it made; the module owns the set, this does not.
QPointer<TrCustomGlyphs> moduleGlyphs;

QPixmap picture(const QString &path, const QSize &size)
{
    ui::initResources();
    return QIcon(path).pixmap(size);
}

} // namespace

TDMImage24::TDMImage24(QObject *parent)
    : TDMImage24(standardFilterImages(), parent)
{
}

TDMImage24::TDMImage24(TImageList filters, QObject *parent)
    : QObject(parent)
    , ImageFiltri(std::move(filters))
{
    setObjectName(QStringLiteral("DMImage24"));
    DataModuleCreate();
}

TImageList TDMImage24::standardFilterImages()
{
    TImageList list{QSize(16, 16), QList<QPixmap>(filterImageCount)};
    list.images[sortUpImage] = picture(QStringLiteral(":/icons/sort-ascending.svg"), list.imageSize);
    list.images[sortDownImage] = picture(QStringLiteral(":/icons/sort-descending.svg"), list.imageSize);
    return list;
}

void TDMImage24::DataModuleCreate()
{
    // A list too short to hold both sort pictures leaves the grids with their own glyphs.
    if (ImageFiltri.count() < sortDownImage + 1)
        return;
    auto *glyphs = new TrCustomGlyphs(this);
    moduleGlyphs = glyphs;
    glyphs->SortUp = ImageFiltri.images.at(sortUpImage);
    glyphs->SortDown = ImageFiltri.images.at(sortDownImage);
    setGlobalGlyphSet(glyphs);
}

TrCustomGlyphs *dmImageGlyphs()
{
    return moduleGlyphs.data();
}
