/*
 * Caches texts by path. find takes a shared lock and returns the text only when every identity
 * field of the given stat matches the kept entry. keep replaces the path's entry under an
 * exclusive lock and first drops the old one, so a file that is unsettled or too large ends up
 * with nothing kept.
 */
#include "net/PageTexts.hpp"

#include <ctime>

namespace kestrin::net {

namespace {

// How long after its last change a file's times are trusted to tell a later change: coarse file
// system clocks tick every few milliseconds, and some keep whole seconds.
constexpr time_t kSettleSeconds = 1;

bool equal(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// All five fields must match. A rewrite that keeps the size still moves the modification and
// change times.
bool PageTexts::same(const Entry& e, const struct stat& s) {
    return e.device == s.st_dev && e.inode == s.st_ino && e.size == s.st_size && equal(e.modified, s.st_mtim) &&
           equal(e.changed, s.st_ctim);
}

rt::String PageTexts::find(const std::string& path, const struct stat& status) const {
    std::shared_lock<std::shared_mutex> g(lock_);
    auto it = pages_.find(path);
    return it != pages_.end() && same(it->second, status) ? it->second.text : rt::String();
}

bool PageTexts::settled(const struct stat& status) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The comparison is strict: a change at second 100 is settled only once the clock reads second
    // 102.
    return status.st_ctim.tv_sec + kSettleSeconds < now.tv_sec && status.st_mtim.tv_sec + kSettleSeconds < now.tv_sec;
}

void PageTexts::keep(const std::string& path, const struct stat& status, const rt::String& text) {
    // Settling is judged before taking the lock, so the clock call does not hold up finds.
    const bool kept = settled(status);
    std::unique_lock<std::shared_mutex> g(lock_);
    if (auto it = pages_.find(path); it != pages_.end()) {
        bytes_ -= it->second.text.length();
        pages_.erase(it);
    }
    if (!kept || text.length() > kMostBytes) return;
    // Past either limit the whole map is cleared, not one entry. With 256 pages kept, the next one
    // kept starts an empty map.
    if (pages_.size() >= kMostPages || bytes_ + text.length() > kMostBytes) {
        pages_.clear();
        bytes_ = 0;
    }
    pages_.emplace(path, Entry{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim, text});
    bytes_ += text.length();
}

}  // namespace kestrin::net
