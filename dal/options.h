#pragma once

#include <QList>

namespace dal {

// The option groups a connection applies to its own work and hands down to its queries.
// Each one is honoured by the layer, not merely stored; the comment says where.

enum class DataType { BCD, FmtBCD, Extended, WideMemo, WideString, Memo, AnsiString };

struct MapRule
{
    DataType source;
    DataType target;
};

struct FormatOptions
{
    bool strsEmpty2Null = false;  // RowStore: an empty string of a Text field becomes NULL when true
    bool strsTrim = true;         // RowStore: trailing spaces of Text fields are removed when true
    int maxStringSize = 8192;     // backends: a string declared longer than this is FieldKind::LongText
    QList<MapRule> mapRules;      // kept for the adapters; decimals always arrive as their exact text
    bool ownMapRules = false;
};

struct ResourceOptions
{
    bool autoReconnect = false;   // Connection: a lost link is re-opened once before the statement fails
    bool silentMode = false;      // no wait cursor
    bool paramCreate = false;     // statement text always goes unchanged: these four stay false in the layer
    bool macroCreate = false;
    bool paramExpand = false;
    bool macroExpand = false;
};

struct UpdateOptions
{
    bool readOnly = false;        // DataSet: insert/update/delete through the update path are refused
    bool enableDelete = true;
    bool enableInsert = true;
    bool enableUpdate = true;
    bool updateChangedFields = true;  // false: an update writes every field
    bool refreshManual = false;
    bool checkRequired = true;
    bool checkReadOnly = true;
};

struct TxOptions
{
    bool readOnly = false;        // backends: everything but Exec runs under the engine's read-only mode
};

enum class FetchMode { OnDemand, All };

struct FetchOptions
{
    FetchMode mode = FetchMode::OnDemand;
    int rowsetSize = 500;         // rows per packet
};

struct ConnectionOptions
{
    FormatOptions format;
    ResourceOptions resource;
    UpdateOptions update;
    TxOptions tx;
    FetchOptions fetch;
    bool loginPrompt = false;     // there is never a login dialog; kept for the adapters
};

} // namespace dal
