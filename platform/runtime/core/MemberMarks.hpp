#pragma once
// Marks on members that bridges ask for, kept beside the classes. Marked next to the class's
// registration, after the members themselves:
//
//   rt::markLeaves(b.target(), {"x", "y"});
//   rt::markAnyThread(b.target(), {"cancel"});
#include <initializer_list>

#include "runtime/core/Class.hpp"

namespace rt {

// Leaf members: number properties whose getter and setter touch the object alone. They run no
// script, send no event, release nothing, and throw only while a written value converts, so a
// script bridge may reach them past its usual entries (and do a refused write again its usual
// way). Members of `cls` registered by `cls` itself, by name.
void markLeaves(const Class* cls, std::initializer_list<const char*> names);
// A property marked so, with a getter and a number setter.
bool isLeaf(const Member& member);

// Methods made for another thread than the one the object belongs to (they lock what they
// touch): the class's thread rule does not hold for them, and calling one claims nothing.
void markAnyThread(Class* cls, std::initializer_list<const char*> names);
inline bool isAnyThreadMember(const Member& member) { return member.anyThread; }

}  // namespace rt
