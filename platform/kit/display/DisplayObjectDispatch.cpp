// Event flow along the parent chain: capture from the top down, the target, then bubbling up.
// Only ancestors that ever listened to the type in a phase can do anything in it, so a dispatch
// walks those alone, found through links each object remembers (DisplayObject::TypeLinks); a
// kit event sent to every object of a deep tree then costs what its listeners do, not the
// depth. The walk is the one the whole chain gives: the chain is fixed when the dispatch
// starts, listener lists are read as each ancestor's turn comes, and once a handler changes a
// parent link on the way, or gives an ancestor its first listener of the type, the dispatch
// takes the whole chain as it stood and walks that.
#include <atomic>

#include "kit/display/DisplayObject.hpp"
#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/events/MouseEvent.hpp"

namespace nme {

namespace {

// A remembered link holds while nothing it rests on changed: a parent link of an object with
// children (the structure epoch), or a first listener of the type on an object with children
// (the type's epoch, shared by the types of one slot). Objects without children change only
// their own links.
std::atomic<uint64_t> structureEpoch{1};
constexpr size_t kTypeSlots = 64;
std::atomic<uint64_t> typeEpochs[kTypeSlots];

std::atomic<uint64_t>& typeEpoch(const rt::String& type) {
    return typeEpochs[std::hash<std::string_view>()(type.view()) % kTypeSlots];
}

// A dispatch in progress on this thread, which may have to take its whole chain.
struct ActiveDispatch {
    DisplayObject* target;
    rt::String type;
    std::vector<rt::Ref<DisplayObject>> chain;  // parent first, once taken
    bool whole = false;

    void takeWhole() {
        for (DisplayObject* p = target->parentLink(); p; p = p->parentLink()) chain.emplace_back(p);
        whole = true;
    }
    size_t indexOf(const DisplayObject* o) const {
        size_t i = 0;
        while (i < chain.size() && chain[i].get() != o) ++i;
        return i;
    }
};

thread_local std::vector<ActiveDispatch*> activeDispatches;

struct Registered {
    ActiveDispatch& d;
    explicit Registered(ActiveDispatch& dispatch) : d(dispatch) { activeDispatches.push_back(&d); }
    ~Registered() {
        for (auto it = activeDispatches.end(); it != activeDispatches.begin();)
            if (*--it == &d) {
                activeDispatches.erase(it);
                break;
            }
    }
};

}  // namespace

bool DisplayObject::hasChildren() const {
    return isContainer() && !static_cast<const DisplayObjectContainer*>(this)->children().empty();
}

void DisplayObject::setParentLink(DisplayObjectContainer* parent) {
    if (parent == parent_) return;
    const bool above = hasChildren();  // then this object is in the chains of others
    for (ActiveDispatch* d : activeDispatches)
        if (!d->whole && (above || d->target == this)) d->takeWhole();
    if (above) {
        structureEpoch.fetch_add(1, std::memory_order_relaxed);
    } else {
        for (auto& l : links_) l.epoch = 0;
        topEpoch_ = 0;
    }
    parent_ = parent;
}

void DisplayObject::listeningBegan(const rt::String& type, bool) {
    if (!hasChildren()) return;  // no chain passes through this object
    for (ActiveDispatch* d : activeDispatches)
        if (!d->whole && d->type == type) d->takeWhole();
    typeEpoch(type).fetch_add(1, std::memory_order_relaxed);
}

bool DisplayObject::reaches(Reach reach, const rt::String& type) const {
    if (reach == Reach::Top) return parent_ == nullptr;
    return everListened(type, reach == Reach::Capture);
}

namespace {
thread_local uint64_t linkUses = 0;
}  // namespace

bool DisplayObject::knownLink(Reach reach, const rt::String& type, uint64_t epoch, DisplayObject*& link) {
    if (reach == Reach::Top) {
        if (topEpoch_ != epoch) return false;
        link = top_;
        return true;
    }
    for (auto& l : links_)
        if (l.epoch == epoch && (l.known & uint8_t(reach)) && l.type == type) {
            l.lastUse = ++linkUses;
            link = reach == Reach::Capture ? l.capture : l.bubble;
            return true;
        }
    return false;
}

void DisplayObject::rememberLink(Reach reach, const rt::String& type, uint64_t epoch, DisplayObject* link) {
    if (reach == Reach::Top) {
        top_ = link;
        topEpoch_ = epoch;
        return;
    }
    // The type's entry, else the one used longest ago.
    TypeLinks* entry = &links_[0];
    for (auto& l : links_) {
        if (l.epoch != 0 && l.type == type) {
            entry = &l;
            break;
        }
        if (l.lastUse < entry->lastUse) entry = &l;
    }
    if (entry->epoch != epoch || !(entry->type == type)) {
        if (!(entry->type == type)) entry->type = type;
        entry->epoch = epoch;
        entry->known = 0;
    }
    entry->known |= uint8_t(reach);
    (reach == Reach::Capture ? entry->capture : entry->bubble) = link;
    entry->lastUse = ++linkUses;
}

DisplayObject* DisplayObject::nearestAncestor(Reach reach, const rt::String& type) {
    uint64_t epoch = structureEpoch.load(std::memory_order_relaxed);
    if (reach != Reach::Top) epoch += typeEpoch(type).load(std::memory_order_relaxed);
    // Up to the first object that knows its answer or whose parent is the answer; every object
    // passed on the way shares that answer.
    thread_local std::vector<DisplayObject*> passed;
    passed.clear();
    DisplayObject* found = nullptr;
    for (DisplayObject* o = this;;) {
        if (o->knownLink(reach, type, epoch, found)) break;
        passed.push_back(o);
        DisplayObject* p = o->parent_;
        if (!p) break;
        if (p->reaches(reach, type)) {
            found = p;
            break;
        }
        o = p;
    }
    for (DisplayObject* o : passed) o->rememberLink(reach, type, epoch, found);
    return found;
}

void DisplayObject::dispatchEventHere(const rt::Ref<Event>& event, int phase) {
    event->eventPhase = phase;
    event->currentTarget = rt::Ref<rt::Object>(this);
    dispatchToListeners(event);
}

bool DisplayObject::dispatchEvent(const rt::Ref<Event>& event) {
    if (!event) return false;
    event->target = rt::Ref<rt::Object>(this);
    if (auto* mouse = dynamic_cast<MouseEvent*>(event.get()); mouse && !mouse->stagePlaced) {
        const geom::Vec2 onStage = concatenatedMatrix().map(mouse->localX, mouse->localY);
        mouse->stageX = onStage.x;
        mouse->stageY = onStage.y;
    }
    ActiveDispatch d{this, event->type, {}};
    Registered registered(d);
    // The topmost ancestor holds the chain, and is where an uncancelled bubbling ends.
    const rt::Ref<DisplayObject> top(nearestAncestor(Reach::Top, d.type));
    auto visit = [&](DisplayObject& o, int phase) {
        o.dispatchEventHere(event, phase);
        // A handler gave the event another type: its listeners may be anywhere on the chain.
        if (!d.whole && !(event->type == d.type)) d.takeWhole();
        return !event->nmeGetIsCancelled();
    };

    std::vector<rt::Ref<DisplayObject>> capturing;  // nearest first
    for (DisplayObject* a = nearestAncestor(Reach::Capture, d.type); a; a = a->nearestAncestor(Reach::Capture, d.type))
        capturing.emplace_back(a);
    bool going = true;
    for (size_t i = capturing.size(); going && i-- > 0;) {
        going = visit(*capturing[i], Event::CAPTURING_PHASE);
        if (going && d.whole) {
            for (size_t j = d.indexOf(capturing[i].get()); going && j-- > 0;)
                going = visit(*d.chain[j], Event::CAPTURING_PHASE);
            break;
        }
    }
    if (going) going = visit(*this, Event::AT_TARGET);
    if (!going || !event->bubbles) return !event->isDefaultPrevented();

    size_t from = 0;  // where the whole chain takes over
    if (!d.whole) {
        for (rt::Ref<DisplayObject> a(nearestAncestor(Reach::Bubble, d.type)); a;
             a = rt::Ref<DisplayObject>(a->nearestAncestor(Reach::Bubble, d.type))) {
            if (!visit(*a, Event::BUBBLING_PHASE)) return !event->isDefaultPrevented();
            if (d.whole) {
                from = d.indexOf(a.get()) + 1;
                break;
            }
        }
        if (!d.whole) {
            // The ancestors passed over leave the event as the last of them would have.
            if (top) {
                event->eventPhase = Event::BUBBLING_PHASE;
                event->currentTarget = rt::Ref<rt::Object>(top.get());
            }
            return !event->isDefaultPrevented();
        }
    }
    for (size_t j = from; j < d.chain.size(); ++j)
        if (!visit(*d.chain[j], Event::BUBBLING_PHASE)) break;
    return !event->isDefaultPrevented();
}

}  // namespace nme
