#pragma once
// A native connection that a layer above may call directly for its hottest primitives, the
// request and the row fetch: the same results and errors as the module's primitives, without
// their argument passing. The request also tells whether its result can give a row at all, so
// that the layer skips a fetch that could only hand back null.
namespace rt {

class Dynamic;

class NativeRows {
public:
    // As the request primitive: runs `sql` with `params` on `connection` and hands back the result.
    // `mayHaveRows` is set false when fetching from that result could only give null.
    virtual Dynamic request(const Dynamic& connection, const Dynamic& sql, const Dynamic& params,
                            bool& mayHaveRows) = 0;
    // As the fetch primitive: the next row of `result`, or null.
    virtual Dynamic nextRow(const Dynamic& result) = 0;

protected:
    ~NativeRows() = default;
};

}  // namespace rt
