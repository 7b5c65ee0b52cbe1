#pragma once
// Length-counted byte and 16-bit buffers with a fixed capacity, the currency of all protocol code.
//
// A plain descriptor (TDes8, TDes16) is a handle: copying it, passing it by value or assigning it
// shares the storage, so writes through one copy are seen by all of them; only the length is per
// object. The storage lives until the last descriptor that points to it is gone. Fixed buffers
// (TFixedBuf8<N>, TFixedBuf16<N>) own fresh storage of N elements and copy their bytes.
//
// Every operation checks its bounds. One whose result would not fit the capacity leaves the
// descriptor as it was and says nothing: callers that care test Length() afterwards.
#include <cstdint>
#include <memory>
#include <string>

class TDes16;

class TDes8 {
public:
    // No storage, length and capacity 0.
    TDes8();
    // Shares the other's storage.
    TDes8(const TDes8& other);
    // Shares the other's storage, like Set.
    TDes8& operator=(const TDes8& other);
    virtual ~TDes8();

    // The first n bytes of the text (cut to the text) in storage of n + 1 bytes: length n, capacity
    // n + 1, so ZeroTerminate has room.
    TDes8(const std::string& text, int n);
    // The low byte of each unit; capacity = length = the source's length.
    explicit TDes8(const TDes16& source);
    // The text and its NUL: length strlen, capacity strlen + 1.
    explicit TDes8(const char* text);
    // count bytes, capacity count + 1.
    TDes8(const uint8_t* bytes, int count);
    // The count bytes in place, neither copied nor owned: valid only while they are, for reading
    // only (capacity count, so nothing can be appended). Copies are views too.
    static TDes8 View(const uint8_t* bytes, int count);
    // This descriptor becomes such a view (empty for no bytes); the storage held before is released.
    void SetView(const uint8_t* bytes, int count) {
        const bool any = bytes && count > 0;
        // An owner-less pointer: nothing is counted, nothing freed.
        storage_ = std::shared_ptr<uint8_t[]>(std::shared_ptr<uint8_t[]>(),
                                              any ? const_cast<uint8_t*>(bytes) : nullptr);
        length_ = maxLength_ = any ? count : 0;
    }

    // Shares the other's storage, length and capacity; the storage held before is released.
    virtual void Set(const TDes8& other);

    int Length() const { return length_; }
    int MaxLength() const { return maxLength_; }
    // The content's first byte, or null without storage. Valid for Length() bytes.
    const uint8_t* Ptr() const { return storage_.get(); }
    // Writable storage of MaxLength() bytes, for encoders that set the length first.
    uint8_t* MutablePtr() { return storage_.get(); }

    // The byte at the index; an index at or past the length gives the last byte, a negative one
    // the first. An empty descriptor gives a scratch byte of its own that holds 0.
    uint8_t& operator[](int index);
    uint8_t operator[](int index) const;

    bool operator==(const TDes8& other) const;
    bool operator!=(const TDes8& other) const { return !(*this == other); }

    // Appends all of the other or nothing.
    void Append(const TDes8& other);
    TDes8& operator+=(const TDes8& other);
    // Appends the byte while there is room.
    void Append(uint8_t byte);
    void Append(const uint8_t* bytes, int count);

    // Takes the other's content when the other has storage and its length fits; a descriptor
    // without storage leaves the old content.
    void Copy(const TDes8& other);
    // The low byte of each unit, when the length fits.
    void Copy(const TDes16& other);
    void Copy(const uint8_t* bytes, int count);

    void Zero() { length_ = 0; }
    void SetLength(int n);
    // Removes up to n bytes at the position; a run that reaches past the content stops at its end.
    void Delete(int position, int n);

    // Index of the first occurrence at or after start, or -1; an empty pattern is found at start.
    int Find(const TDes8& pattern) const { return Find(pattern, 0); }
    int Find(const TDes8& pattern, int start) const;

    // ASCII A-Z to a-z.
    void LowerCase();

    // Radix codes of AppendNum and Num.
    static constexpr int Hex = 0;
    static constexpr int Decimal = 1;

    // The content becomes the decimal digits, followed by a zero byte (not counted) when there is
    // room. A negative value is taken as its unsigned 32-bit pattern.
    void Num(int value);
    // Appends the digits (lower-case hex for radix code 0, decimal for 1, nothing otherwise) when
    // they fit as a whole. No sign, no prefix, no zero byte.
    void AppendNum(int value, int radixCode);
    // Zero, then AppendNum.
    void Num(int value, int radixCode);

    // The content read as decimal digits (not checked, so 'a' counts 49), wrapping at 2^32. An
    // empty descriptor returns 0 and leaves value alone.
    uint32_t toUInt(uint32_t& value) const;

    // Writes a zero byte after the content (not counted) when there is room.
    bool ZeroTerminate();

    // One character per byte, zero bytes included.
    std::string toString() const;

protected:
    struct Fresh {
        int capacity;
    };
    // Fresh storage of the given capacity, length 0.
    explicit TDes8(Fresh fresh);
    struct DeepCopy {};
    // Fresh storage of the other's capacity holding the other's content.
    TDes8(DeepCopy, const TDes8& other);

private:
    uint8_t* data() const { return storage_.get(); }

    std::shared_ptr<uint8_t[]> storage_;
    int maxLength_ = 0;
    int length_ = 0;
    uint8_t spare_ = 0;
};

class TDes16 {
public:
    // No storage; only the base of a fixed buffer.
    TDes16();
    TDes16(const TDes16& other);
    TDes16& operator=(const TDes16& other);
    ~TDes16();

    // Each byte becomes one unit by sign extension (0x80-0xFF give 0xFF80-0xFFFF); capacity
    // length + 1.
    explicit TDes16(const std::string& text);

    void Set(const TDes16& other);

    int Length() const { return length_; }
    int MaxLength() const { return maxLength_; }
    const uint16_t* Ptr() const { return storage_.get(); }
    // Writable storage of MaxLength() units, for decoders that fill it and then SetLength.
    uint16_t* MutablePtr() { return storage_.get(); }

    uint16_t& operator[](int index);
    uint16_t operator[](int index) const;

    void Append(const TDes16& other);
    TDes16& operator+=(const TDes16& other);
    void Append(uint16_t unit);
    void Append(const uint16_t* units, int count);

    // Takes the other's content when its length fits.
    void Copy(const TDes16& other);
    // Each byte becomes one unit by zero extension, when the length fits.
    void Copy(const TDes8& other);
    void Copy(const uint16_t* units, int count);

    void Zero() { length_ = 0; }
    void SetLength(int n);

    // The UTF-16 text up to its first zero unit, as UTF-8. A full descriptor (no room for the
    // terminating unit) gives an empty string.
    std::string toString() const;

protected:
    struct Fresh {
        int capacity;
    };
    explicit TDes16(Fresh fresh);
    struct DeepCopy {};
    TDes16(DeepCopy, const TDes16& other);

private:
    uint16_t* data() const { return storage_.get(); }

    std::shared_ptr<uint16_t[]> storage_;
    int length_ = 0;
    int maxLength_ = 0;
    uint16_t spare_ = 0;
};

// Names of descriptors that an operation only reads.
using TDesC8 = TDes8;
using TDesC = TDes16;

template <int N>
class TFixedBuf8 : public TDes8 {
    static_assert(N > 0);

public:
    TFixedBuf8() : TDes8(Fresh{N}) {}
    // Empty when the source is longer than N.
    explicit TFixedBuf8(const TDesC8& source) : TFixedBuf8() { Append(source); }
    TFixedBuf8(const TFixedBuf8& other) : TDes8(DeepCopy{}, other) {}
    // Copies the bytes; a source that does not fit leaves the buffer as it was.
    TFixedBuf8& operator=(const TFixedBuf8& other) {
        Copy(other);
        return *this;
    }
    TFixedBuf8& operator=(const TDesC8& other) {
        Copy(other);
        return *this;
    }
};

template <int N>
class TFixedBuf16 : public TDes16 {
    static_assert(N > 0);

public:
    TFixedBuf16() : TDes16(Fresh{N}) {}
    // Empty when the source is longer than N.
    explicit TFixedBuf16(const TDesC& source) : TFixedBuf16() { Append(source); }
    TFixedBuf16(const TFixedBuf16& other) : TDes16(DeepCopy{}, other) {}
    TFixedBuf16& operator=(const TFixedBuf16& other) {
        Copy(other);
        return *this;
    }
    TFixedBuf16& operator=(const TDesC& other) {
        Copy(other);
        return *this;
    }
};
