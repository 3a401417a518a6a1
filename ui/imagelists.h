#pragma once

#include <QIcon>
#include <QString>

namespace ui {

// The window's two image lists: ImageList (32 x 32, the actions) and ImageListDBMS (32 x 32, one
// picture per kind of database, in the order ODBC, PostgreSQL, MySQL, SQLite, MS-SQL, MS Access,
// Interbase/Firebird). Pictures are our own SVG files in the application's resources, so they stay
// sharp at any scale.
inline constexpr int imageListSize = 32;
inline constexpr int actionImageCount = 14;
inline constexpr int dbmsImageCount = 7;

// Null icon for an index outside the list.
QIcon actionImage(int index);
QIcon dbmsImage(int index);
// The resource path behind an index, or an empty string.
QString actionImagePath(int index);
QString dbmsImagePath(int index);

// The image used by the browse buttons of the file-name fields.
QIcon browseImage();

// Makes the resources of the ui library reachable; the icon functions call it themselves.
void initResources();

} // namespace ui
