#pragma once
// State that the connections of this process to one database file share, kept while any of
// them holds it.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sqlitemod {

template <class T>
std::shared_ptr<T> sharedPerFile(const std::string& file) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<T>> entries;
    std::lock_guard<std::mutex> held(lock);
    for (auto it = entries.begin(); it != entries.end();) it = it->second.expired() ? entries.erase(it) : std::next(it);
    std::shared_ptr<T> entry = entries[file].lock();
    if (!entry) entries[file] = entry = std::make_shared<T>();
    return entry;
}

}  // namespace sqlitemod
