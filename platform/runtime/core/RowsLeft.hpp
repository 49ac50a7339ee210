#pragma once
// A native connection that can tell, without a fetch, that one of its results has no row left,
// so that a layer above skips a call that could only hand back null.
namespace rt {

class Dynamic;

class RowsLeft {
public:
    // False only when fetching from `result` would give null; true when unsure (a foreign or
    // ended handle, whose fetch then reports what is wrong).
    virtual bool mayHaveRows(const Dynamic& result) const = 0;

protected:
    ~RowsLeft() = default;
};

}  // namespace rt
