#pragma once
// Holds a thread back (a test server's handler, a library's load) until the test lets it go, or
// a safety bound passes.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace webtest {

class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(15), [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace webtest
