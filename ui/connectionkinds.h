#pragma once

#include "ui/logic/connectionprofile.h"

#include <QString>
#include <QStringList>

#include <span>

namespace ui {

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
    QString logic::ConnectionFields::*value;
    bool stored;
    const char *initialText = "";
    const char *fileFilter = "";  // File only
};

// The window's half of a connection kind: its tab and what of it is stored. The driver, parameter
// lines, dialect and tab visibility while connected come from logic::connectionProfile(kind), the
// backend from the data layer's row of the profile's driver identifier.
struct ConnectionTab
{
    logic::ConnectionKind kind;
    const char *page;      // objectName of the tab page
    const char *buttons;   // the Connect and Disconnect buttons are "btn<buttons>Connect" and "btn<buttons>Disconnect"
    const char *caption;   // tab text, padded as the tab bar shows it
    int image;             // index in the image list of the kinds
    std::span<const ConnectionField> fields;
    const char *readOnlyBox;
    bool readOnlyStored;
};

// The tabs in page order.
std::span<const ConnectionTab> connectionTabs();
const ConnectionTab &connectionTab(logic::ConnectionKind kind);

// The stored keys of every tab ("<field>.Text", "<box>.Checked"), in page order.
QStringList connectionStoredKeys();

} // namespace ui
