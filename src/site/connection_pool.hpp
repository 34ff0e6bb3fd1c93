#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mipo::site {

// The threads that serve connections. A held long poll keeps its thread for up to the hold cap,
// so a fixed pool of a few threads would let a handful of waiting pets starve everyone else: this
// one starts a new thread whenever none is idle, up to max_threads, and queues connections only
// beyond that. Threads stay for the life of the pool.
class ConnectionPool {
public:
    explicit ConnectionPool(std::size_t max_threads);
    ~ConnectionPool();
    ConnectionPool(ConnectionPool const&) = delete;
    ConnectionPool& operator=(ConnectionPool const&) = delete;

    void run(std::function<void()> task);
    // Runs what is queued, then joins every thread. Idempotent.
    void stop();
    std::size_t threads() const;

private:
    void work();

    mutable std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    std::size_t m_max_threads;
    bool m_stopping = false;
};

}
