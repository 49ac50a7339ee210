#pragma once
// A native connection that a layer above may call directly for its hottest primitives, the
// request and the row fetch: the same results and errors as the module's primitives, without
// their argument passing. It can also tell, without a fetch, that a result has no row left, so
// that the layer skips a call that could only hand back null.
namespace rt {

class Dynamic;

class NativeRows {
public:
    // As the request primitive: runs `sql` with `params` on `connection` and hands back the result.
    virtual Dynamic request(const Dynamic& connection, const Dynamic& sql, const Dynamic& params) = 0;
    // As the fetch primitive: the next row of `result`, or null.
    virtual Dynamic nextRow(const Dynamic& result) = 0;
    // False only when fetching from `result` would give null; true when unsure (a foreign or
    // ended handle, whose fetch then reports what is wrong).
    virtual bool mayHaveRows(const Dynamic& result) const = 0;

protected:
    ~NativeRows() = default;
};

}  // namespace rt
