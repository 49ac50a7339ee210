/*
 * Implements the byte streams Input and Output on one virtual primitive each: every other call
 * reaches readByte, either directly or through readBytes, or reaches writeByte through writeBytes,
 * unless a subclass overrides those. Multi-byte values pass through readUnsigned and
 * writeUnsigned, which order bytes by the stream's bigEndian flag. Gathering reads check their
 * growing size against gatherLimit, and the long ones let a stop of the thread's VMs end them
 * through LongRead. End of input arrives as a thrown Eof, which the block loops turn into a short
 * count or the end of a copy.
 */
#include "runtime/io/Stream.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "runtime/core/Blocking.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/BytesBuffer.hpp"
#include "runtime/io/IoArgs.hpp"

namespace rt {

namespace {

constexpr int kDefaultBlock = 1 << 14;
// kMaxBlock also caps what read allocates up front, whatever length it is asked for. For example,
// blockSize(0) gives 16384 and blockSize(5000000) gives 1048576.
constexpr int kMaxBlock = 1 << 20;

// The block size of a copying loop: a script's odd request neither fails nor takes gigabytes.
int blockSize(int requested) { return requested <= 0 ? kDefaultBlock : std::min(requested, kMaxBlock); }

// Byte i lands at bit 8*i in little-endian, while big-endian shifts the earlier bytes up. For
// bytes 0x12 then 0x34 with count 2, big-endian gives 0x1234 and little-endian gives 0x3412. An
// Eof partway through propagates, and the bytes already read are lost.
uint32_t readUnsigned(Input& in, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t b = uint32_t(in.readByte()) & 0xFF;
        v = in.bigEndian ? (v << 8) | b : v | (b << (8 * i));
    }
    return v;
}

// Flipping the sign bit and then subtracting it moves the upper half of the range to negatives.
// With bits 8, 0xFF becomes 0x7F - 0x80 = -1, and 0x7F stays 127.
int32_t signExtend(uint32_t v, int bits) {
    uint32_t sign = 1u << (bits - 1);
    return int32_t((v ^ sign) - sign);
}

// Lays the value out in stream order and hands it to one writeData call, so an override of
// writeData sees the whole value at once. For example, v 0x1234 with count 2 gives 12 34
// big-endian and 34 12 little-endian.
void writeUnsigned(Output& out, uint64_t v, int count) {
    uint8_t buf[8];
    for (int i = 0; i < count; ++i) {
        int shift = out.bigEndian ? 8 * (count - 1 - i) : 8 * i;
        buf[i] = uint8_t(v >> shift);
    }
    out.writeData(buf, size_t(count));
}

// A value grown to `gathered` bytes may grow by one more block.
void checkGathered(const Input& in, size_t gathered) {
    // `gathered` is the size after the coming addition, so a value that exactly reaches the limit
    // still passes.
    if (gathered > in.gatherLimit())
        io::throwCustom(
            Dynamic(String("Read limit exceeded (more than " + std::to_string(in.gatherLimit()) + " bytes)")));
}

// A read that goes on for long (a device, a pipe, a huge file) ends when a VM the thread holds
// is stopped: it starts watching after its first megabyte and looks every 64 KB.
class LongRead {
public:
    // `done` is a running total. With checked_ starting at 0, the first check comes once done
    // reaches 1048576, and later checks come each time done has grown 65536 past the last one. The
    // StopCheck is built only for reads that get that far.
    void progress(size_t done) {
        if (done < kWatchFrom || done - checked_ < kCheckEvery) return;
        checked_ = done;
        if (!stopCheck_) stopCheck_.emplace();
        stopCheck_->throwIfStopped();
    }

private:
    static constexpr size_t kWatchFrom = size_t(1) << 20, kCheckEvery = size_t(1) << 16;
    size_t checked_ = 0;
    std::optional<StopCheck> stopCheck_;
};

// The bounds are inclusive.
void checkRange(int64_t x, int64_t low, int64_t high) {
    if (x < low || x > high) io::throwOverflow();
}

}  // namespace

// --- Input ---

int Input::readByte() { throwError(String("Input.readByte: not implemented")); }

// An Eof after at least one byte ends the call with a short count. An Eof on the first byte, or
// any other error, propagates. So the result is between 1 and len when len > 0, and 0 only when
// len is 0.
int Input::readBytes(Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    int done = 0;
    try {
        while (done < len) {
            s.data()[pos + done] = uint8_t(readByte());
            ++done;
        }
    } catch (const Thrown& e) {
        if (!io::isEof(e.value()) || done == 0) throw;
    }
    return done;
}

void Input::readFullBytes(Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    while (len > 0) {
        int k = readBytes(s, pos, len);
        // A readBytes override returning nothing for a nonzero len would spin here forever. An Eof
        // partway through propagates from the next call, leaving the earlier bytes already stored
        // in s.
        if (k <= 0) io::throwBlocked();
        pos += k;
        len -= k;
    }
}

Ref<Bytes> Input::read(int nbytes) {
    if (nbytes < 0) io::throwOutsideBounds();
    // The limit is checked against the requested length before anything is read or allocated.
    checkGathered(*this, size_t(nbytes));
    if (nbytes <= kMaxBlock) {
        auto s = make<Bytes>(size_t(nbytes));
        readFullBytes(*s, 0, nbytes);
        return s;
    }
    // A length taken from the data itself may be a lie: room grows with what arrives.
    Bytes block(static_cast<size_t>(kMaxBlock));
    BytesBuffer total;
    while (total.length() < nbytes) {
        // For nbytes 2500000, the reads ask for 1048576, 1048576, then 402848 bytes. An Eof before
        // the total is reached propagates.
        const int k = readBytes(block, 0, std::min(kMaxBlock, nbytes - total.length()));
        if (k <= 0) io::throwBlocked();
        total.addBytes(block, 0, k);
    }
    return total.getBytes();
}

Ref<Bytes> Input::readAll(int bufsize) {
    bufsize = blockSize(bufsize);
    Bytes block(static_cast<size_t>(bufsize));
    BytesBuffer total;
    LongRead watch;
    // Only Eof ends the loop normally, so an empty stream gives empty bytes. The check before
    // addBytes keeps the total at or below gatherLimit.
    try {
        for (;;) {
            int k = readBytes(block, 0, bufsize);
            if (k <= 0) io::throwBlocked();
            checkGathered(*this, size_t(total.length()) + size_t(k));
            total.addBytes(block, 0, k);
            watch.progress(size_t(total.length()));
        }
    } catch (const Thrown& e) {
        if (!io::isEof(e.value())) throw;
    }
    return total.getBytes();
}

String Input::readUntil(int end) {
    StringBuilder b;
    LongRead watch;
    // An Eof before `end` is not caught: it propagates, and the bytes gathered so far are dropped.
    for (int c; (c = readByte()) != end;) {
        checkGathered(*this, b.length() + 1);
        b.add(char(c));
        watch.progress(b.length());
    }
    return b.build();
}

String Input::readLine() {
    StringBuilder b;
    LongRead watch;
    try {
        for (int c; (c = readByte()) != '\n';) {
            checkGathered(*this, b.length() + 1);
            b.add(char(c));
            watch.progress(b.length());
        }
    } catch (const Thrown& e) {
        // A final line with no "\n" is returned as it stands. Only a line ended by "\n" has a "\r"
        // before it removed.
        if (!io::isEof(e.value()) || b.length() == 0) throw;
        return b.build();
    }
    if (b.length() > 0 && b.raw().back() == '\r') b.raw().pop_back();
    return b.build();
}

String Input::readString(int len) { return read(len)->toString(); }

int Input::readInt8() { return signExtend(readUnsigned(*this, 1), 8); }
int Input::readInt16() { return signExtend(readUnsigned(*this, 2), 16); }
int Input::readUInt16() { return int(readUnsigned(*this, 2)); }
int Input::readInt24() { return signExtend(readUnsigned(*this, 3), 24); }
int Input::readUInt24() { return int(readUnsigned(*this, 3)); }
// All 32 bits already fit an int, so the cast alone gives the sign.
int Input::readInt32() { return int32_t(readUnsigned(*this, 4)); }

double Input::readFloat() {
    uint32_t bits = readUnsigned(*this, 4);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The two halves are joined in stream order. Big-endian takes the first half as the high word, and
// little-endian takes the second. This matches writeDouble's single 8-byte layout.
double Input::readDouble() {
    uint64_t first = readUnsigned(*this, 4), second = readUnsigned(*this, 4);
    uint64_t bits = bigEndian ? (first << 32 | second) : (second << 32 | first);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// --- Output ---

void Output::writeByte(int) { throwError(String("Output.writeByte: not implemented")); }

int Output::writeBytes(const Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    // This loop always takes all len bytes, so the default result is len. Overrides may return
    // fewer.
    for (int i = 0; i < len; ++i) writeByte(s.data()[pos + i]);
    return len;
}

void Output::write(const Bytes& s) { writeFullBytes(s, 0, s.length()); }

void Output::writeFullBytes(const Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    while (len > 0) {
        int k = writeBytes(s, pos, len);
        if (k <= 0) io::throwBlocked();  // a stream that takes nothing would loop forever
        pos += k;
        len -= k;
    }
}

void Output::writeData(const void* data, size_t length) {
    // Bytes lengths are ints, so larger data cannot become one block.
    if (length > size_t(INT32_MAX)) io::throwOverflow();
    Bytes copy(data, length);
    writeFullBytes(copy, 0, int(length));
}

// The string's length in bytes is written, with no terminator and no length prefix.
void Output::writeString(const String& s) { writeData(s.data(), s.length()); }

void Output::writeInput(Input& i, int bufsize) {
    bufsize = blockSize(bufsize);
    Bytes block(static_cast<size_t>(bufsize));
    LongRead watch;
    size_t copied = 0;
    try {
        for (;;) {
            // Copies until the input throws Eof. Other errors, from reading or writing, propagate
            // after the blocks already written.
            int k = i.readBytes(block, 0, bufsize);
            if (k <= 0) io::throwBlocked();
            writeFullBytes(block, 0, k);
            watch.progress(copied += size_t(k));
        }
    } catch (const Thrown& e) {
        if (!io::isEof(e.value())) throw;
    }
}

void Output::writeInt8(int x) {
    // Negative values go out as their two's complement low bytes. For example, writeInt8(-1)
    // writes 0xFF, and writeInt24(-2) writes FF FF FE big-endian.
    checkRange(x, -0x80, 0x7F);
    writeUnsigned(*this, uint32_t(x), 1);
}
void Output::writeInt16(int x) {
    checkRange(x, -0x8000, 0x7FFF);
    writeUnsigned(*this, uint32_t(x), 2);
}
void Output::writeUInt16(int x) {
    checkRange(x, 0, 0xFFFF);
    writeUnsigned(*this, uint32_t(x), 2);
}
void Output::writeInt24(int x) {
    checkRange(x, -0x800000, 0x7FFFFF);
    writeUnsigned(*this, uint32_t(x), 3);
}
void Output::writeUInt24(int x) {
    checkRange(x, 0, 0xFFFFFF);
    writeUnsigned(*this, uint32_t(x), 3);
}
// No range check is needed, because every int fits 32 bits.
void Output::writeInt32(int x) { writeUnsigned(*this, uint32_t(x), 4); }

void Output::writeFloat(double x) {
    // Narrowing to float drops precision and can turn large values into infinity.
    float f = float(x);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    writeUnsigned(*this, bits, 4);
}

void Output::writeDouble(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    writeUnsigned(*this, bits, 8);
}

RT_REGISTER(Input, "Input", [](ClassBuilder<Input>& b) {
    b.field<&Input::bigEndian>("bigEndian")
        .method<&Input::readByte>("readByte")
        .method("readBytes(s: Bytes, pos: Int, len: Int): Int", 3,
                [](Input& self, Args a) -> Dynamic {
                    // Bound by hand so that a missing or wrongly typed Bytes argument is a
                    // TypeError naming the argument. The other members use the direct member
                    // binding.
                    return self.readBytes(io::requireArg<Bytes>(a, 0, "Bytes"), arg(a, 1).asInt(), arg(a, 2).asInt());
                })
        .method("readFullBytes(s: Bytes, pos: Int, len: Int): Void", 3,
                [](Input& self, Args a) -> Dynamic {
                    self.readFullBytes(io::requireArg<Bytes>(a, 0, "Bytes"), arg(a, 1).asInt(), arg(a, 2).asInt());
                    // An empty Dynamic stands for the Void result.
                    return {};
                })
        .method<&Input::read>("read(nbytes)")
        .method<&Input::readAll>("readAll(bufsize)")
        .method<&Input::readUntil>("readUntil(end)")
        .method<&Input::readLine>("readLine")
        .method<&Input::readString>("readString(len)")
        .method<&Input::readInt8>("readInt8")
        .method<&Input::readInt16>("readInt16")
        .method<&Input::readUInt16>("readUInt16")
        .method<&Input::readInt24>("readInt24")
        .method<&Input::readUInt24>("readUInt24")
        .method<&Input::readInt32>("readInt32")
        .method<&Input::readFloat>("readFloat")
        .method<&Input::readDouble>("readDouble")
        .method<&Input::close>("close");
});

RT_REGISTER(Output, "Output", [](ClassBuilder<Output>& b) {
    b.field<&Output::bigEndian>("bigEndian")
        .method<&Output::writeByte>("writeByte(c)")
        .method("writeBytes(s: Bytes, pos: Int, len: Int): Int", 3,
                [](Output& self, Args a) -> Dynamic {
                    return self.writeBytes(io::requireArg<Bytes>(a, 0, "Bytes"), arg(a, 1).asInt(), arg(a, 2).asInt());
                })
        .method("writeFullBytes(s: Bytes, pos: Int, len: Int): Void", 3,
                [](Output& self, Args a) -> Dynamic {
                    self.writeFullBytes(io::requireArg<Bytes>(a, 0, "Bytes"), arg(a, 1).asInt(), arg(a, 2).asInt());
                    return {};
                })
        .method("write(s: Bytes): Void", 1,
                [](Output& self, Args a) -> Dynamic {
                    self.write(io::requireArg<Bytes>(a, 0, "Bytes"));
                    return {};
                })
        .method("writeInput(i: Input, bufsize: Int = 0): Void", 2,
                [](Output& self, Args a) -> Dynamic {
                    self.writeInput(io::requireArg<Input>(a, 0, "Input"), arg(a, 1).asInt());
                    return {};
                })
        .method<&Output::writeString>("writeString(s)")
        .method<&Output::writeInt8>("writeInt8(x)")
        .method<&Output::writeInt16>("writeInt16(x)")
        .method<&Output::writeUInt16>("writeUInt16(x)")
        .method<&Output::writeInt24>("writeInt24(x)")
        .method<&Output::writeUInt24>("writeUInt24(x)")
        .method<&Output::writeInt32>("writeInt32(x)")
        .method<&Output::writeFloat>("writeFloat(x)")
        .method<&Output::writeDouble>("writeDouble(x)")
        .method<&Output::flush>("flush")
        .method<&Output::close>("close")
        .method<&Output::prepare>("prepare(nbytes)");
});

}  // namespace rt
