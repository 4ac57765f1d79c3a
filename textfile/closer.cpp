// SPDX-License-Identifier: MIT
#include "closer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace TextFile::Closer {
namespace {

// Made once and never destroyed: at exit the kernel closes whatever is left, and a forked
// child must not touch a thread it does not have.
class Worker
{
public:
    void add(UnixFile &file)
    {
        // A forked child has no such thread, and the lock may have been held when it was
        // forked: it closes its own.
        if (!mine())
            return;
        try {
            const std::lock_guard lock(m_mutex);
            if (!m_started) {
                std::thread([this] { run(); }).detach();
                m_started = true;
            }
            m_queue.push_back(file.fd());
        } catch (...) {
            return; // no thread or no memory: closed here
        }
        (void)file.release();
        m_wake.notify_one();
    }

    bool pending()
    {
        if (!mine())
            return false;
        const std::lock_guard lock(m_mutex);
        return !m_queue.empty() || m_closing;
    }

    void wait()
    {
        if (!mine())
            return;
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_queue.empty() && !m_closing; });
    }

private:
    bool mine() const { return ::getpid() == m_owner; }

    [[noreturn]] void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            const int fd = m_queue.front();
            m_queue.pop_front();
            m_closing = true;
            lock.unlock();
            ::close(fd);
            lock.lock();
            m_closing = false;
            m_done.notify_all();
        }
    }

    const pid_t m_owner = ::getpid();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<int> m_queue;
    bool m_closing = false;
    bool m_started = false;
};

Worker &worker()
{
    static Worker *const instance = new Worker;
    return *instance;
}

} // namespace

void closeLater(UnixFile file) noexcept
{
    if (file.valid())
        worker().add(file);
}

bool pending() noexcept
{
    return worker().pending();
}

void wait() noexcept
{
    worker().wait();
}

} // namespace TextFile::Closer
