/*
 * Moves entries from the scanning thread to a consumer thread through a bounded queue of batches.
 * Push fills a batch that no other thread touches, HandOver queues it and takes an emptied one to
 * fill next, and Run consumes the queue and returns batches to the spares. One mutex guards the
 * queue, the spares and the flags. No Push may follow Finish, since Run ends there.
 */
#include "entry_pipeline.h"

namespace vendrel {

namespace {

constexpr size_t kBatchEntries = 256;
// Batches handed over and not yet consumed: bounds the memory when the consumer is slower.
constexpr size_t kBatchesInFlight = 4;

} // namespace

EntryPipeline::EntryPipeline(std::function<bool(FoundEntry &)> consume)
    : m_consume(std::move(consume)), m_filling(std::make_unique<Batch>()) {
    m_thread = std::thread([this] { Run(); });
}

EntryPipeline::~EntryPipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
        m_stopped = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool EntryPipeline::Push(const FoundEntry &found) {
    if (m_filled == m_filling->size())
        m_filling->emplace_back();
    Entry &entry = (*m_filling)[m_filled++];
    // A body that fills its whole storage is swapped out rather than copied, so the caller's
    // string is left empty and found.body must not be read after Push.
    if (found.bodyStorage && found.body.data() == found.bodyStorage->data() &&
        found.body.size() == found.bodyStorage->size()) {
        entry.body.clear();
        entry.body.swap(*found.bodyStorage);
    } else {
        entry.body.assign(found.body);
    }
    entry.timestamp.assign(found.timestamp);
    // The body and timestamp views are left for Run to set: the batch may still grow and move its
    // entries, and with them the bytes of short strings.
    entry.found.range = found.range;
    entry.found.pieces = found.pieces;
    entry.found.flags = found.flags;
    entry.found.durationMs = found.durationMs;
    entry.found.timeKey = found.timeKey;
    entry.found.pid = found.pid;
    entry.found.unreadable = found.unreadable;
    if (m_filled == kBatchEntries)
        HandOver();
    std::lock_guard lock(m_mutex);
    return !m_stopped;
}

void EntryPipeline::HandOver() {
    std::unique_lock lock(m_mutex);
    // A batch counts until it is consumed, not just taken, so unless stopped at most 4 * 256 =
    // 1024 entries are held besides the batch being filled.
    m_changed.wait(lock, [this] { return m_stopped || m_inFlight < kBatchesInFlight; });
    m_ready.emplace_back(std::move(m_filling), m_filled);
    ++m_inFlight;
    if (m_spare.empty()) {
        m_filling = std::make_unique<Batch>();
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_filled = 0;
    lock.unlock();
    m_changed.notify_all();
}

bool EntryPipeline::Finish() {
    if (m_filled > 0)
        HandOver();
    std::unique_lock lock(m_mutex);
    m_finishing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_stopped || m_inFlight == 0; });
    return !m_stopped;
}

void EntryPipeline::Run() {
    for (;;) {
        std::unique_ptr<Batch> batch;
        size_t count = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_ready.empty() || m_finishing; });
            // Finishing alone lets queued batches drain first; stopping drops them.
            if (m_ready.empty() || m_stopped)
                return;
            batch = std::move(m_ready.front().first);
            count = m_ready.front().second;
            m_ready.pop_front();
        }
        bool more = true;
        for (size_t k = 0; k < count && more; ++k) {
            Entry &entry = (*batch)[k];
            entry.found.body = entry.body;
            entry.found.timestamp = entry.timestamp;
            more = m_consume(entry.found);
        }
        {
            std::lock_guard lock(m_mutex);
            --m_inFlight;
            m_spare.push_back(std::move(batch));
            if (!more)
                m_stopped = true;
        }
        m_changed.notify_all();
    }
}

} // namespace vendrel
