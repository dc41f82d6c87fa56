// Hands the entries a scan finds to a second thread, in batches and in order: the scan
// (splitting lines, copying entries) and what is made of each entry (its summary, its
// record, the caller's use of it) then run side by side on two cores.
#pragma once

#include "log_scanner.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vendrel {

class EntryPipeline {
public:
    // consume runs on the pipeline's thread, entry by entry in the order pushed; false
    // stops it (Push then returns false too).
    explicit EntryPipeline(std::function<bool(FoundEntry &)> consume);
    ~EntryPipeline();
    EntryPipeline(const EntryPipeline &) = delete;
    EntryPipeline &operator=(const EntryPipeline &) = delete;

    // Copies the entry (its texts are the scan's, valid only now) into the next batch.
    bool Push(const FoundEntry &found);
    // Hands over what is left and waits until every entry was consumed. False when the
    // consumer stopped.
    bool Finish();

private:
    struct Entry {
        FoundEntry found;
        std::string body;
        std::string timestamp;
    };
    using Batch = std::vector<Entry>;

    void HandOver();
    void Run();

    std::function<bool(FoundEntry &)> m_consume;
    std::unique_ptr<Batch> m_filling;
    size_t m_filled = 0; // entries of m_filling in use
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::unique_ptr<Batch>, size_t>> m_ready;
    std::vector<std::unique_ptr<Batch>> m_spare;
    size_t m_inFlight = 0; // batches handed over and not yet consumed
    bool m_finishing = false;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace vendrel
