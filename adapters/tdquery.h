#pragma once

#include "adapters/adotypes.h"
#include "adapters/tdsublist.h"

#include "dal/options.h"
#include "dal/query.h"

#include <memory>

namespace adapters {

class TDMaster;

// A query with the options the system's queries use fixed at creation, and ADO-style properties.
//
// The ADO cursor, lock, option, record-limit and update-mode properties are stored for the callers
// that set them; nothing reads them. The resource, fetch and filter options that the data-access
// layer has no per-query place for are kept here as the adapter's interface: statement text always
// runs unchanged (no parameters or macros are made from it), and how rows are fetched is the
// connection's rule.
//
// UI thread only, like the query it extends.
class TDQueryLocale : public dal::Query
{
    Q_OBJECT
public:
    explicit TDQueryLocale(QObject *AOwner = nullptr);
    ~TDQueryLocale() override;

    bool ReadOnly() const { return updateOptions().readOnly; }
    void setReadOnly(bool value) { updateOptions().readOnly = value; }
    // Whether parameters are made from the statement text.
    bool ParamCheck() const { return m_resourceOptions.paramCreate; }
    void setParamCheck(bool value) { m_resourceOptions.paramCreate = value; }
    TDMaster *Master() const;
    void setMaster(TDMaster *value);

    TCursorLocation ADOCursorLocation() const { return fADOCursorLocation; }
    void setADOCursorLocation(TCursorLocation value) { fADOCursorLocation = value; }
    TCursorType ADOCursorType() const { return fADOCursorType; }
    void setADOCursorType(TCursorType value) { fADOCursorType = value; }
    TLockType ADOLockType() const { return FLockType; }
    void setADOLockType(TLockType value) { FLockType = value; }
    TDOptions Options() const { return fOptions; }
    void setOptions(TDOptions value) { fOptions = value; }
    int MaxRecords() const { return fMaxRecords; }
    void setMaxRecords(int value) { fMaxRecords = value; }
    int CacheSize() const { return fCacheSize; }
    void setCacheSize(int value) { fCacheSize = value; }
    TUpdateMode UpdateMode() const { return fUpdateMode; }
    void setUpdateMode(TUpdateMode value) { fUpdateMode = value; }

    TDSubList *SubList() const { return fSubList.get(); }
    dal::FieldList FieldDefs() const { return fields(); }

    const dal::ResourceOptions &resourceOptions() const { return m_resourceOptions; }
    dal::FetchMode fetchMode() const { return m_fetchMode; }
    bool filterCaseInsensitive() const { return m_filterCaseInsensitive; }

protected:
    TCursorLocation fADOCursorLocation = TCursorLocation::clClient;
    TCursorType fADOCursorType = TCursorType::ctOpenForwardOnly;
    TLockType FLockType = TLockType::ltLockReadOnly;
    TDOptions fOptions;
    qint32 fMaxRecords = 0;
    qint32 fCacheSize = 0;
    TUpdateMode fUpdateMode = TUpdateMode::upWhereAll;
    std::unique_ptr<TDSubList> fSubList;

private:
    dal::ResourceOptions m_resourceOptions;
    dal::FetchMode m_fetchMode = dal::FetchMode::OnDemand;
    bool m_filterCaseInsensitive = false;
};

// Publishes the properties that form files and property editors set.
class TDQuery : public TDQueryLocale
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE setParamCheck)
    Q_PROPERTY(adapters::TCursorLocation ADOCursorLocation READ ADOCursorLocation WRITE setADOCursorLocation)
    Q_PROPERTY(adapters::TCursorType ADOCursorType READ ADOCursorType WRITE setADOCursorType)
    Q_PROPERTY(adapters::TLockType ADOLockType READ ADOLockType WRITE setADOLockType)
    Q_PROPERTY(adapters::TDOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(int MaxRecords READ MaxRecords WRITE setMaxRecords)
    Q_PROPERTY(int CacheSize READ CacheSize WRITE setCacheSize)
    Q_PROPERTY(adapters::TUpdateMode UpdateMode READ UpdateMode WRITE setUpdateMode)
    Q_PROPERTY(adapters::TDSubList *SubList READ SubList CONSTANT)
    Q_PROPERTY(adapters::TDMaster *Master READ Master WRITE setMaster)
    Q_PROPERTY(dal::FieldList FieldDefs READ FieldDefs)
public:
    using TDQueryLocale::TDQueryLocale;

    // The one query that belongs to AOwner for dbConnection: found among AOwner's children by its
    // name, made (owned by AOwner, bound to dbConnection) when there is none. AOwner must be given.
    static TDQuery *GetInstance(QObject *AOwner, TDMaster *dbConnection);
};

} // namespace adapters
