#pragma once

#include "logic/connectionprofile.h"
#include "logic/sqldialect.h"

#include <QString>
#include <QStringList>

#include <span>

namespace logic {

// How a connection field is edited.
enum class FieldEditor {
    Text,
    Password,        // echoes asterisks, never stored
    DataSourceList,  // an editable list of the ODBC data sources, filled when its tab is first seen
    File,            // a file name with a browse button
};

// One field of a connection tab, left to right.
struct ConnectionField
{
    const char *name;   // objectName, and the stored key "<name>.Text" when stored
    const char *label;  // the source text, translated when the tab is built
    FieldEditor editor;
    int width;          // pixels at the design density
    // Where Connect puts what the field holds.
    QString ConnectionFields::*value;
    bool stored;
    const char *initialText = "";
    const char *fileFilter = "";  // File only
};

// A parameter line Connect gives the driver: what a field holds, or a fixed value.
struct ConnectionParameter
{
    const char *name;
    QString ConnectionFields::*value;
    const char *fixed = "";
};

// One kind of connection above the data layer: its tab, what of it is stored, and what Connect
// makes of it (connectionProfile). The backend is the data layer's row of the same driver
// identifier (dal/backendkinds.h).
struct ConnectionTab
{
    ConnectionKind kind;
    const char *page;      // objectName of the tab page
    const char *buttons;   // the Connect and Disconnect buttons are "btn<buttons>Connect" and "btn<buttons>Disconnect"
    const char *caption;   // tab text, padded as the tab bar shows it
    int image;             // index in the image list of the kinds
    std::span<const ConnectionField> fields;
    const char *readOnlyBox;
    bool readOnlyStored;
    const char *driverId;
    std::span<const ConnectionParameter> parameters;  // in the driver's order
    ui::SqlDialect dialect;
    // Interbase/Firebird leaves every tab as it is; the other kinds keep only their own tab.
    bool hidesOtherTabs;
};

// The tabs in page order.
std::span<const ConnectionTab> connectionTabs();
const ConnectionTab &connectionTab(ConnectionKind kind);

// The stored keys of every tab ("<field>.Text", "<box>.Checked"), in page order.
QStringList connectionStoredKeys();

} // namespace logic
