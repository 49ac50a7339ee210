#pragma once
// A session's record of the dispatchers on which it owns listeners, one counter per
// dispatcher: raised when the session stamps a new listener, lowered when one goes away, the
// record dropped at zero. Listeners are added and removed on several threads (a session's own,
// the main thread, a page server's worker), so the records sit behind a leaf lock that is never
// held while a hook or handler runs. A session may own listeners on many thousands of objects,
// so the records are found through an index, and a dropped one leaves a gap that is closed up
// once the gaps outnumber the records.
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kit/events/EventDispatcher.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

class OwnedDispatchers {
public:
    void added(EventDispatcher& dispatcher);
    void removed(EventDispatcher& dispatcher);
    int counter(const EventDispatcher& dispatcher) const;
    size_t size() const;
    // The records as plain records {dispatcher, counter}, in order.
    rt::Ref<rt::Array> records() const;

    // Ends a session's part in the event machinery: it is told of no further listeners, and
    // every listener it owns leaves its list. Each record is taken off before its dispatcher is
    // cleared, so the removal hooks that clearing causes find nothing to count.
    void clearSession(const rt::Dynamic& session);

private:
    struct Record {
        rt::Ref<EventDispatcher> dispatcher;  // null for a dropped record
        int counter;
    };
    void closeGaps();

    mutable std::mutex lock_;
    std::vector<Record> records_;  // in the order of their first listener
    std::unordered_map<const EventDispatcher*, size_t> index_;
};

}  // namespace nme
