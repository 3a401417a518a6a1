#pragma once

#include "dal/connection.h"
#include "dal/paramlist.h"

#include <QString>

namespace adapters {

// A connection with database-neutral, ADO-style properties that it translates into the connection's
// parameter lines, filling in what each driver needs.
//
// It keeps two parameter lists: the connection's own (params(), what it connects with) and
// localParams, its private record of every value written, from which the name and parameters of a
// pooled connection definition are made once Pooled is set. Keys compare without regard to case;
// writing an empty value removes a key.
//
// UI thread only, like the connection it extends.
class TDMasterLocale : public dal::Connection
{
    Q_OBJECT
public:
    explicit TDMasterLocale(QObject *AOwner = nullptr);
    ~TDMasterLocale() override;

    // The driver identifier ("MSDASQL.1", the ODBC provider's name, is taken as "ODBC").
    QString Provider() const;
    void setProvider(const QString &value);
    // The ODBC data source, or the SQLite database file (a bare file name lies beside the program).
    QString System() const;
    void setSystem(const QString &value);
    QString Server() const;
    void setServer(const QString &value);
    // 0 means the driver's default port where it has one.
    int Port() const;
    void setPort(int value);
    QString Database() const;
    void setDatabase(const QString &value);
    QString UserName() const;
    void setUserName(const QString &value);
    QString Password() const;
    void setPassword(const QString &value);

    // Moves the connection onto a private, pooled connection definition (only while closed), or
    // off it. Off leaves the connection's parameters holding only the password.
    bool Pooled() const { return fPooled; }
    void setPooled(bool value);
    // Driver, server, database, user and port joined by "_": the name of the pooled definition.
    QString AutoConnectionDefName() const;

    const dal::ParamList &localParameters() const { return localParams; }

protected:
    bool fPooled = false;
    dal::ParamList localParams;

private:
    void setInBoth(const QString &key, const QString &value);
};

// Publishes the properties that form files and property editors set.
class TDMaster : public TDMasterLocale
{
    Q_OBJECT
    Q_PROPERTY(QString System READ System WRITE setSystem)
    Q_PROPERTY(QString Server READ Server WRITE setServer)
    Q_PROPERTY(QString Provider READ Provider WRITE setProvider)
    Q_PROPERTY(QString Database READ Database WRITE setDatabase)
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(QString Password READ Password WRITE setPassword)
    Q_PROPERTY(int Port READ Port WRITE setPort)
public:
    using TDMasterLocale::TDMasterLocale;
};

} // namespace adapters
