#pragma once
// Byte streams ("Input", "Output"). A subclass gives readByte (or writeByte);
// the block calls loop over it unless overridden. Multi-byte values follow `bigEndian`
// (little-endian by default). End of input throws Eof (see IoError.hpp).
#include <cstdint>

#include "runtime/io/Bytes.hpp"
#include "runtime/io/IoError.hpp"

namespace rt {

class Input : public Object {
    RT_CLASS(Input)
public:
    bool bigEndian = false;

    virtual int readByte();
    // Reads up to len bytes into s at pos; returns how many (at least 1 when len > 0, or throws
    // Eof).
    virtual int readBytes(Bytes& s, int pos, int len);
    virtual void close() {}
    // The most bytes read, readAll, readUntil and readLine gather into one value; past it they
    // fail with "Read limit exceeded". A stream that a remote peer feeds sets one.
    virtual size_t gatherLimit() const { return kLargestValue; }
    // Lengths of bytes and strings are ints: no limit, even one turned off, goes past this.
    static constexpr size_t kLargestValue = size_t(INT32_MAX);

    // Reads exactly len bytes or throws Eof.
    void readFullBytes(Bytes& s, int pos, int len);
    Ref<Bytes> read(int nbytes);
    // Everything up to the end; bufsize <= 0 picks a default block size.
    Ref<Bytes> readAll(int bufsize = 0);
    // Bytes up to (not including) the byte `end`, which is consumed; Eof when the end comes first.
    String readUntil(int end);
    // One line without "\n" or "\r\n"; the last line may lack the terminator; Eof when nothing
    // is left.
    String readLine();
    String readString(int len);

    int readInt8();
    int readInt16();
    int readUInt16();
    int readInt24();
    int readUInt24();
    int readInt32();
    double readFloat();
    double readDouble();
};

class Output : public Object {
    RT_CLASS(Output)
public:
    bool bigEndian = false;

    virtual void writeByte(int c);
    // Writes up to len bytes of s from pos; returns how many.
    virtual int writeBytes(const Bytes& s, int pos, int len);
    virtual void flush() {}
    virtual void close() {}
    // A hint that about nbytes are going to be written.
    virtual void prepare(int nbytes) { (void)nbytes; }

    void write(const Bytes& s);
    void writeFullBytes(const Bytes& s, int pos, int len);
    void writeString(const String& s);
    // Copies the rest of i; bufsize <= 0 picks a default block size.
    void writeInput(Input& i, int bufsize = 0);
    // Raw bytes from C++ callers, written in full. Outputs that can take them without a copy
    // override it.
    virtual void writeData(const void* data, size_t length);

    // Values out of range of the type throw Overflow.
    void writeInt8(int x);
    void writeInt16(int x);
    void writeUInt16(int x);
    void writeInt24(int x);
    void writeUInt24(int x);
    void writeInt32(int x);
    void writeFloat(double x);
    void writeDouble(double x);
};

}  // namespace rt
