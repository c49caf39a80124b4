#pragma once

#include <QtGlobal>

#include <mutex>

namespace korvexd {

// The one memory budget of a korvexd, shared by all its sessions. What a session holds
// (answers its client has not taken yet, rows of its open result sets) is charged here.
//
// Half the budget is reserved: every possible session (up to the session limit) may
// always hold its reserve, so a busy server never starves a quiet session. The other
// half is shared: a session may hold more than its reserve, up to the per-session cap,
// while the shared half lasts. The sum of all reserves plus the shared half is the
// budget, so the server as a whole stays within it (give or take one answer per
// session, since an answer's size is known only once it is made). Sessions on different
// threads share it.
class MemoryBudget final {
public:
    MemoryBudget(qint64 total, int maxSessions, qint64 perSessionCap);
    Q_DISABLE_COPY_MOVE(MemoryBudget)

    qint64 total() const { return m_total; }
    qint64 reserve() const { return m_reserve; }
    qint64 inUse() const;
    qint64 peak() const;

    // Whether a session that holds `held` bytes may take on more.
    bool mayGrow(qint64 held) const;

    // A session's holdings changed from `before` to `after`.
    void change(qint64 before, qint64 after);

private:
    qint64 sharedPart(qint64 held) const { return held > m_reserve ? held - m_reserve : 0; }

    const qint64 m_total;
    const qint64 m_reserve;
    const qint64 m_sharedLimit;
    const qint64 m_cap;
    mutable std::mutex m_mutex;
    qint64 m_inUse = 0;
    qint64 m_sharedInUse = 0;
    qint64 m_peak = 0;
};

// One session's account in the budget; gives back what it holds when it goes.
class BudgetAccount final {
public:
    explicit BudgetAccount(MemoryBudget& budget)
        : m_budget(budget)
    {
    }
    ~BudgetAccount()
    {
        if (m_held != 0)
            m_budget.change(m_held, 0);
    }
    Q_DISABLE_COPY_MOVE(BudgetAccount)

    void set(qint64 held)
    {
        if (held == m_held)
            return;
        m_budget.change(m_held, held);
        m_held = held;
    }
    qint64 held() const { return m_held; }
    bool mayGrow() const { return m_budget.mayGrow(m_held); }
    qint64 reserve() const { return m_budget.reserve(); }

private:
    MemoryBudget& m_budget;
    qint64 m_held = 0;
};

} // namespace korvexd
