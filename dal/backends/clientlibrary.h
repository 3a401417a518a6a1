#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>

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

// The function table of a client library, loaded once per library file for the whole process and
// kept until it ends; load throws DbError and is tried again on the next call.
template<typename Api>
const Api &loadedOnce(const QString &libraryName, std::unique_ptr<Api> (*load)(const QString &))
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<Api>> loaded;
    std::lock_guard guard(lock);
    auto found = loaded.find(libraryName);
    if (found == loaded.end())
        found = loaded.emplace(libraryName, load(libraryName)).first;
    return *found->second;
}

// Loads libraryName and resolves every function of an Api with resolveAll, which names each member
// and its symbol once (QUILLON_CLIENT_FUNCTIONS_RESOLVE over the library's list).
template<typename Api>
std::unique_ptr<Api> loadFunctions(const QString &libraryName, const QString &product,
                                   void (*resolveAll)(ClientLibrary &library, Api &fns))
{
    ClientLibrary library(libraryName, product);
    auto fns = std::make_unique<Api>();
    resolveAll(library, *fns);
    return fns;
}

} // namespace dal

// A client library's functions are listed once, as X(member, symbol) entries of one macro that both
// declares the Api's members and resolves them, so that the two can never disagree.
#define QUILLON_CLIENT_FUNCTION_MEMBER(member, symbol) decltype(&::symbol) member = nullptr;
#define QUILLON_CLIENT_FUNCTION_RESOLVE(member, symbol) library.resolve(fns.member, #symbol);
