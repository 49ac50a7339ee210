#pragma once
// One more level of something that runs inside itself, counted for as long as this lives, so a
// bound on the count can stop recursion before the stack runs out.

namespace kestrin::svg {

class NestingLevel {
public:
    explicit NestingLevel(int& depth) : depth_(depth) { ++depth_; }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int& depth_;
};

}  // namespace kestrin::svg
