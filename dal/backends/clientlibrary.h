#pragma once

#include <QString>

#include <memory>

class QLibrary;

namespace dal {

// A database vendor's client library, loaded when the first connection of its kind opens rather
// than when the program starts: a machine without it still runs every other kind, and connecting
// reports the missing library in plain words.
class ClientLibrary
{
public:
    // product names the library in messages ("PostgreSQL"). Throws DbError when it cannot be loaded.
    ClientLibrary(const QString &fileName, const QString &product);
    ~ClientLibrary();

    // Stores the function named symbol into fn; throws DbError when the library lacks it.
    template<typename Fn>
    void resolve(Fn &fn, const char *symbol)
    {
        fn = reinterpret_cast<Fn>(address(symbol));
    }

private:
    void *address(const char *symbol);

    std::unique_ptr<QLibrary> m_library;
    QString m_product;
};

} // namespace dal
