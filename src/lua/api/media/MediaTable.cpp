#include "lua/api/media/MediaTable.hpp"

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "lua/api/Declaration.hpp"
#include "lua/api/media/MediaConstructors.hpp"
#include "lua/api/media/MediaLayout.hpp"
#include "runtime/core/LazyRecord.hpp"

namespace kestrin::lua::media {
namespace {

// Class: a kit class object, found when its record is first made (finding one builds its
// reflection, and a run reaches few of them).
enum class SlotKind : unsigned char { Value, Class, Child, Constructor, Function, Stage };
enum class FunctionId : unsigned char { Exit, Restart, Gc, GetURL, RegisterFontData, UnregisterFontData };

struct Slot {
    SlotKind kind = SlotKind::Value;
    rt::Dynamic value;
    size_t child = 0;
    const ConstructorRow* row = nullptr;
    const LayoutEntry* entry = nullptr;
    FunctionId function = FunctionId::Exit;
    // The value every session gets, for a constructor or function that reads nothing of its
    // session.
    rt::Dynamic shared = {};
};

// A kit class's constants, which go among the record's names at `at` when it is completed.
struct PendingConstants {
    size_t at;
    const char* kitClass;
};

struct Node {
    std::vector<rt::String> names;
    std::vector<Slot> slots;
    std::vector<PendingConstants> constants;
    // Set when the node is completed: its classes found, its constants among its names.
    rt::Ref<rt::AnonShape> shape;
    // Whether something below reads the session (its stage, its lists, its run's exit); the
    // others are made once for every session: `shared`, when first read.
    bool own = false;
    rt::Dynamic shared;
};

class Template;

// What one session's records are made of: the tree, the session's owner and stage. It makes the
// session's namespaces when they are read, by their node.
class Session final : public rt::LazyRecord::Source {
public:
    Session(Template& tree, MediaOwner owner, rt::Dynamic stage)
        : tree_(tree), owner_(std::move(owner)), stage_(std::move(stage)) {}
    rt::Ref<rt::Anon> make(size_t node) const override;
    const rt::Ref<rt::AnonShape>* shapeOf(size_t node) const override;
    rt::Dynamic field(size_t node, size_t index) const override;
    const MediaOwner& owner() const { return owner_; }
    const rt::Dynamic& stage() const { return stage_; }

private:
    Template& tree_;
    MediaOwner owner_;
    rt::Dynamic stage_;
};

class Template {
public:
    Template() {
        nodes_.emplace_back();  // the table itself
        for (const LayoutEntry& entry : mediaLayout()) place(entry);
        addFunction("System", "exit", FunctionId::Exit);
        addFunction("System", "restart", FunctionId::Restart);
        addFunction("System", "gc", FunctionId::Gc);
        addFunction("System", "getURL", FunctionId::GetURL);
        addFunction("Text.Font", "registerFontData", FunctionId::RegisterFontData);
        addFunction("Text.Font", "unregisterFontData", FunctionId::UnregisterFontData);
        add(node("Display"), "stage", Slot{SlotKind::Stage, {}});
        // Children come after their parents, so a walk from the end sees each node's children
        // before the node.
        for (size_t i = nodes_.size(); i-- > 0;)
            for (const Slot& s : nodes_[i].slots) nodes_[i].own = nodes_[i].own || readsSession(s);
        completed_ = std::make_unique<std::once_flag[]>(nodes_.size());
        nobody_ = rt::make<Session>(*this, MediaOwner{}, rt::Dynamic());
    }

    rt::Ref<rt::Anon> instantiate(size_t index, const Session& session) { return record(completed(index), session); }

    const rt::Ref<rt::AnonShape>& shape(size_t index) { return completed(index).shape; }

    rt::Dynamic field(size_t index, size_t i, const Session& session) {
        const Node& n = completed(index);
        return i < n.slots.size() ? value(n.slots[i], session) : rt::Dynamic();
    }

    // Field `i` of the table itself, for a session of `owner` and `stage`: only a field that
    // reads the session makes it.
    rt::Dynamic topField(size_t i, const MediaOwner& owner, const rt::Dynamic& stage) {
        const Node& n = completed(0);
        if (i >= n.slots.size()) return rt::Dynamic();
        const Slot& s = n.slots[i];
        if (!readsSession(s)) return value(s, *nobody_);
        return value(s, *rt::make<Session>(*this, owner, stage));
    }

private:
    // The node with its classes found, its constants placed and its shared values made: once,
    // by whichever thread reads it first. Nothing of a node changes after.
    const Node& completed(size_t index) {
        std::call_once(completed_[index], [&] { complete(nodes_[index]); });
        return nodes_[index];
    }

    rt::Ref<rt::Anon> record(const Node& n, const Session& session) {
        return rt::Anon::withShape(n.shape, [&](size_t i) { return value(n.slots[i], session); });
    }

    void complete(Node& n) {
        if (!n.constants.empty()) {
            std::vector<rt::String> names;
            std::vector<Slot> slots;
            size_t next = 0;
            // Copied, not moved: a making that fails leaves the node as it was, to be tried again.
            auto takeUpTo = [&](size_t at) {
                for (; next < at; ++next) {
                    names.push_back(n.names[next]);
                    slots.push_back(n.slots[next]);
                }
            };
            for (const PendingConstants& c : n.constants) {
                takeUpTo(c.at);
                addConstants(names, slots, rt::Class::resolve(c.kitClass));
            }
            takeUpTo(n.names.size());
            n.names = std::move(names);
            n.slots = std::move(slots);
            n.constants.clear();
        }
        for (Slot& s : n.slots) {
            if (s.kind == SlotKind::Class || s.kind == SlotKind::Constructor) {
                rt::Class* cls = rt::Class::resolve(s.entry->kitClass);
                s.value = cls ? rt::Dynamic(static_cast<rt::Object*>(cls)) : rt::Dynamic();
                if (s.kind == SlotKind::Class) s.kind = SlotKind::Value;
            }
            if (s.kind == SlotKind::Constructor && s.row->tracking == Tracking::None)
                s.shared =
                    rt::Dynamic(makeConstructor(*s.row, s.value.as<rt::Class>(), s.entry->kitClass, nobody_->owner()));
            else if (s.kind == SlotKind::Function && !readsOwner(s.function))
                s.shared = rt::Dynamic(makeFunction(s.function, nobody_->owner()));
        }
        n.shape = rt::make<rt::AnonShape>(n.names);
        if (n.own) return;
        // A namespace shared by every session is made when read; a shared class binding, a record
        // of a few fields, with its namespace.
        if (!n.names.empty() && n.names[0] == "_") n.shared = rt::Dynamic(record(n, *nobody_));
        else
            n.shared =
                rt::Dynamic(rt::make<rt::LazyRecord>(rt::Ref<const Session>(nobody_), size_t(&n - nodes_.data())));
    }

    bool readsSession(const Slot& s) const {
        switch (s.kind) {
            case SlotKind::Value:
            case SlotKind::Class:
                return false;
            case SlotKind::Child:
                return nodes_[s.child].own;
            case SlotKind::Constructor:
                return s.row->tracking != Tracking::None;
            case SlotKind::Function:
                return readsOwner(s.function);
            case SlotKind::Stage:
                return true;
        }
        return true;
    }

    // `s` of a completed node.
    rt::Dynamic value(const Slot& s, const Session& session) {
        switch (s.kind) {
            case SlotKind::Value:
            case SlotKind::Class:
                return s.value;
            case SlotKind::Child:
                // A session's own binding too: System's exit and restart are made when read.
                if (nodes_[s.child].own)
                    return rt::Dynamic(rt::make<rt::LazyRecord>(rt::Ref<const Session>(&session), s.child));
                return completed(s.child).shared;
            case SlotKind::Constructor:
                if (!s.shared.isNull()) return s.shared;
                return rt::Dynamic(
                    makeConstructor(*s.row, s.value.as<rt::Class>(), s.entry->kitClass, session.owner()));
            case SlotKind::Function:
                if (!s.shared.isNull()) return s.shared;
                return rt::Dynamic(makeFunction(s.function, session.owner()));
            case SlotKind::Stage:
                return session.stage();
        }
        return rt::Dynamic();
    }

    static bool readsOwner(FunctionId id) { return id != FunctionId::Gc && id != FunctionId::GetURL; }

    static rt::Ref<rt::Function> makeFunction(FunctionId id, const MediaOwner& owner) {
        switch (id) {
            case FunctionId::Exit:
                return makeSystemExit(owner);
            case FunctionId::Restart:
                return makeSystemRestart(owner);
            case FunctionId::Gc:
                return makeSystemGc();
            case FunctionId::GetURL:
                return makeSystemGetURL();
            case FunctionId::RegisterFontData:
                return makeRegisterFontData(owner);
            case FunctionId::UnregisterFontData:
                return makeUnregisterFontData(owner);
        }
        return nullptr;
    }

    void add(size_t index, std::string_view name, Slot slot) {
        nodes_[index].names.emplace_back(name);
        nodes_[index].slots.push_back(std::move(slot));
    }

    long find(size_t index, std::string_view name) const {
        const Node& n = nodes_[index];
        for (size_t i = 0; i < n.names.size(); ++i)
            if (std::string_view(n.names[i].str()) == name) return long(i);
        return -1;
    }

    size_t child(size_t parent, std::string_view name) {
        long at = find(parent, name);
        if (at >= 0) return nodes_[parent].slots[size_t(at)].child;
        nodes_.emplace_back();
        const size_t made = nodes_.size() - 1;
        Slot slot{SlotKind::Child, {}};
        slot.child = made;
        add(parent, name, std::move(slot));
        return made;
    }

    // The record at a dotted path, made with its parents where missing.
    size_t node(std::string_view path) {
        size_t at = 0;
        while (!path.empty()) {
            const size_t dot = path.find('.');
            at = child(at, path.substr(0, dot));
            path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        }
        return at;
    }

    static void addConstants(std::vector<rt::String>& names, std::vector<Slot>& slots, const rt::Class* cls) {
        if (!cls) return;
        for (const rt::Member* m : cls->statics()) {
            if (m->owner != cls || m->kind != rt::Member::Kind::Field || m->set || !m->get) continue;
            rt::Dynamic v = m->get(*m, nullptr);
            if (!v.isInt() && !v.isString()) continue;
            names.emplace_back(m->name.str());
            slots.push_back(Slot{SlotKind::Value, v});
        }
    }

    void addConstantsLater(size_t index, const LayoutEntry& entry) {
        nodes_[index].constants.push_back(PendingConstants{nodes_[index].names.size(), entry.kitClass});
    }

    static Slot classSlot(const LayoutEntry& entry) {
        Slot slot{SlotKind::Class, {}};
        slot.entry = &entry;
        return slot;
    }

    void place(const LayoutEntry& entry) {
        if (entry.kind == EntryKind::ClassObject) {
            std::string_view path(entry.path);
            const size_t dot = path.rfind('.');
            const size_t parent = dot == std::string_view::npos ? 0 : node(path.substr(0, dot));
            add(parent, dot == std::string_view::npos ? path : path.substr(dot + 1), classSlot(entry));
            return;
        }
        const size_t at = node(entry.path);
        if (entry.kind == EntryKind::Constants) {
            addConstantsLater(at, entry);
            return;
        }
        add(at, "_", classSlot(entry));
        if (const ConstructorRow* row = findConstructor(entry.path)) {
            Slot slot{SlotKind::Constructor, {}};
            slot.row = row;
            slot.entry = &entry;
            add(at, "new", std::move(slot));
        }
        if (entry.withConstants) addConstantsLater(at, entry);
    }

    void addFunction(std::string_view path, std::string_view name, FunctionId id) {
        Slot slot{SlotKind::Function, {}};
        slot.function = id;
        add(node(path), name, std::move(slot));
    }

    std::vector<Node> nodes_;
    std::unique_ptr<std::once_flag[]> completed_;
    // The session of the parts that read none.
    rt::Ref<Session> nobody_;
};

rt::Ref<rt::Anon> Session::make(size_t node) const { return tree_.instantiate(node, *this); }

const rt::Ref<rt::AnonShape>* Session::shapeOf(size_t node) const { return &tree_.shape(node); }

rt::Dynamic Session::field(size_t node, size_t index) const { return tree_.field(node, index, *this); }

Template& shared() {
    static Template t;
    return t;
}

}  // namespace

rt::Ref<rt::Anon> buildMediaTable(const MediaOwner& owner, const rt::Dynamic& stage) {
    Template& tree = shared();
    return tree.instantiate(0, *rt::make<Session>(tree, owner, stage));
}

const rt::Ref<rt::AnonShape>& mediaTableShape() { return shared().shape(0); }

rt::Dynamic mediaTableField(size_t index, const MediaOwner& owner, const rt::Dynamic& stage) {
    return shared().topField(index, owner, stage);
}

}  // namespace kestrin::lua::media
