#include "runtime/core/LeafMembers.hpp"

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

}  // namespace rt
