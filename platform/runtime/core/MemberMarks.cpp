#include "runtime/core/MemberMarks.hpp"

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace rt {

namespace {

// By the class that registered the member and its name: classes are built on first use, on any
// thread, and bridges ask as they meet a class.
struct Leaves {
    std::mutex lock;
    std::set<std::pair<const Class*, std::string>, std::less<>> marked;
};

Leaves& leaves() {
    static Leaves* all = new Leaves;  // asked by classes' users up to the process's end
    return *all;
}

}  // namespace

void markLeaves(const Class* cls, std::initializer_list<const char*> names) {
    Leaves& all = leaves();
    std::lock_guard hold(all.lock);
    for (const char* name : names) all.marked.emplace(cls, name);
}

bool isLeaf(const Member& member) {
    if (member.kind != Member::Kind::Property || !member.get || !member.setNumber) return false;
    Leaves& all = leaves();
    std::lock_guard hold(all.lock);
    return all.marked.count(std::pair<const Class*, std::string>(member.owner, member.name.str())) > 0;
}

// Read on every refused call, so a flag of the member; set while its class registers.
void markAnyThread(Class* cls, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (Member* m = cls->ownMember(name); m && m->kind == Member::Kind::Method && !m->isStatic) m->anyThread = true;
}

}  // namespace rt
