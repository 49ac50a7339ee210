#pragma once
// A shared object opened the first time something needs it, with the calls it is used for
// found by name into a table. Linked at start, such a library (and everything it leans on)
// costs every run its time in the dynamic loader, used or not.
//
// A table is a struct of function pointers listed by an X-macro of (field, symbol) pairs; its
// loader is `loadCallTable<Table>(file, what, why, fill)` with `fill` naming each field through
// KESTRIN_FIND_LATE_CALL.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace nme {

class LateLibrary {
public:
    // Opens `file` locally (what it brings stays out of the symbols other libraries look up);
    // false with the reason in `why`, the library named as `what`.
    bool open(const char* file, const char* what, std::string& why);
    // Looks `symbol` up into `call`; the first symbol not found is remembered.
    template <class Call>
    void find(Call& call, const char* symbol) {
        call = reinterpret_cast<Call>(lookUp(symbol));
    }
    const char* firstMissing() const { return missing_; }
    void close();

private:
    void* lookUp(const char* symbol);
    void* handle_ = nullptr;
    const char* missing_ = nullptr;
};

#define KESTRIN_FIND_LATE_CALL(field, symbol) library.find(table.field, #symbol);

// Opens `file` and fills a new table with `fill(library, table)`: the table, kept with its
// library for as long as the process lives, or null with the reason in `why` when the file or
// one of the calls is missing.
template <class Table, class Fill>
const Table* loadCallTable(const char* file, const char* what, std::string& why, Fill fill) {
    LateLibrary library;
    if (!library.open(file, what, why)) return nullptr;
    auto table = std::make_unique<Table>();
    fill(library, *table);
    if (const char* missing = library.firstMissing()) {
        why = std::string(what) + " " + file + " lacks " + missing;
        library.close();
        return nullptr;
    }
    return table.release();
}

// The process's one table of a library, loaded on the first get(); null (with the reason in
// *why) when it cannot be, and every later get() answers the same.
template <class Table>
class LateCalls {
public:
    using Loader = const Table* (*)(std::string& why);
    explicit LateCalls(Loader load) : load_(load) {}
    const Table* get(const char** why = nullptr) {
        std::call_once(once_, [this] {
            const Table* table = load_(failure_);
            table_.store(table, std::memory_order_release);
        });
        const Table* table = table_.load(std::memory_order_acquire);
        if (!table && why) *why = failure_.c_str();
        return table;
    }
    // The table when something already loaded it, else null: for questions whose answer is
    // "no" until the library was needed (is its video part running, which keys are held).
    const Table* ifLoaded() const { return table_.load(std::memory_order_acquire); }

private:
    Loader load_;
    std::once_flag once_;
    std::atomic<const Table*> table_{nullptr};
    std::string failure_;
};

}  // namespace nme
