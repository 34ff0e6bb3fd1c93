/*
 * Runs connection tasks on threads that are started on demand and then reused. run queues a task
 * and either starts a thread or wakes an idle one, and each thread loops in work until stop.
 * m_lock guards the queue, the counters and the thread list, but is not held while a task runs.
 */
#include "site/connection_pool.hpp"

#include "platform/system_callback.hpp"

#include <system_error>

namespace mipo::site {

ConnectionPool::ConnectionPool(std::size_t max_threads)
    : m_max_threads(max_threads < 1 ? 1 : max_threads)
{
}

ConnectionPool::~ConnectionPool() { stop(); }

void ConnectionPool::run(std::function<void()> task)
{
    std::lock_guard guard(m_lock);
    if (m_stopping)
        return;
    m_tasks.push_back(std::move(task));
    // A notified thread counts as idle until it wakes, so the queue's length is compared, not
    // zero: with one idle thread and two queued tasks, 1 < 2 starts another.
    if (m_idle < m_tasks.size() && m_threads.size() < m_max_threads) {
        try {
            m_threads.emplace_back([this] { run_system_callback([this] { work(); }); });
            return;
        } catch (std::system_error const&) {
            // The system has no thread to spare: the connection waits for one of ours.
        }
    }
    m_ready.notify_one();
}

void ConnectionPool::work()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        ++m_idle;
        m_ready.wait(guard, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        // The wait ends with an empty queue only when stopping, so queued tasks are finished
        // first.
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        guard.unlock();
        task();
        guard.lock();
    }
}

void ConnectionPool::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        // Joining happens outside the lock, which the workers need to drain the queue; a second
        // call finds no threads left.
        threads.swap(m_threads);
    }
    m_ready.notify_all();
    for (auto& thread : threads)
        thread.join();
}

std::size_t ConnectionPool::threads() const
{
    std::lock_guard guard(m_lock);
    return m_threads.size();
}

}
