#pragma once

#include "dal/backends/streamcursor.h"

#include <functional>
#include <memory>
#include <utility>

namespace dal {

// The stream of a statement run inside the read-only block: once the connection is free again (the
// results read to their end, or an error), the block ends.
class BlockStream final : public ResultStream
{
public:
    BlockStream(std::unique_ptr<ResultStream> inner, std::function<void()> whenFree)
        : m_inner(std::move(inner)), m_whenFree(std::move(whenFree))
    {
    }

    Step next(RowStore *store) override
    {
        Step step;
        try {
            step = m_inner->next(store);
        } catch (const DbError &) {
            finish();
            throw;
        }
        if (step == Step::End)
            finish();
        return step;
    }
    FieldList columns() const override { return m_inner->columns(); }
    qint64 affected() const override { return m_inner->affected(); }
    bool interruptible() const override { return m_inner->interruptible(); }
    void interrupt() override { m_inner->interrupt(); }
    void dropConnection() override
    {
        m_whenFree = nullptr;
        m_inner->dropConnection();
    }

private:
    void finish()
    {
        if (auto whenFree = std::exchange(m_whenFree, nullptr))
            whenFree();
    }

    std::unique_ptr<ResultStream> m_inner;
    std::function<void()> m_whenFree;
};

} // namespace dal
