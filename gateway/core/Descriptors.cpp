/*
 * Implements the descriptor handles on shared_ptr arrays: copies share the array and keep only
 * their own length, a view holds an aliasing pointer with no owner, and the fixed buffers use the
 * Fresh and DeepCopy constructors to get arrays of their own. Each mutating operation tests its
 * bounds and arguments first and returns without change when they fail.
 */
#include "Descriptors.h"

#include "HexText.h"
#include "Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

// Storage is cleared so that SetLength over unwritten bytes never exposes stale memory; one
// element at least, so a descriptor that was given storage always has a data pointer.
template <class T>
std::shared_ptr<T[]> allocate(int capacity) {
    // make_shared of an array value-initialises it, so new storage is all zeros; a capacity of 0
    // still allocates one element while maxLength_ stays 0.
    return std::make_shared<T[]>(static_cast<size_t>(std::max(capacity, 1)));
}

// memmove: source and destination may lie in the same shared storage.
template <class T>
void moveUnits(T* to, const T* from, int count) {
    // A count of 0 skips memmove, so a null pointer never reaches it.
    if (count > 0) {
        std::memmove(to, from, static_cast<size_t>(count) * sizeof(T));
    }
}

// Conversion modulo 2^32: -1 gives 4294967295.
uint32_t asUnsigned(int value) {
    return static_cast<uint32_t>(value);
}

// For "abc": n 10 gives 3, n -1 gives 0.
int clampLength(int n, size_t available) {
    if (n < 0) {
        return 0;
    }
    return static_cast<int>(std::min(static_cast<size_t>(n), available));
}

} // namespace

// ---- TDes8 ----

TDes8::TDes8() = default;

// Shares the array; spare_ is not copied and starts at 0.
TDes8::TDes8(const TDes8& other)
    : storage_(other.storage_), maxLength_(other.maxLength_), length_(other.length_) {}

TDes8& TDes8::operator=(const TDes8& other) {
    Set(other);
    return *this;
}

TDes8::~TDes8() = default;

// "abc" with n 10 gives length 3 in 4 bytes of storage, capacity 4.
TDes8::TDes8(const std::string& text, int n) {
    n = clampLength(n, text.size());
    storage_ = allocate<uint8_t>(n + 1);
    moveUnits(data(), reinterpret_cast<const uint8_t*>(text.data()), n);
    length_ = n;
    maxLength_ = n + 1;
}

// Capacity equals length here, so ZeroTerminate on the result fails.
TDes8::TDes8(const TDes16& source) {
    storage_ = allocate<uint8_t>(source.Length());
    for (int i = 0; i < source.Length(); ++i) {
        data()[i] = static_cast<uint8_t>(source.Ptr()[i]);
    }
    length_ = maxLength_ = source.Length();
}

// A null text gives an empty descriptor of capacity 1.
TDes8::TDes8(const char* text) {
    const int n = text ? static_cast<int>(std::strlen(text)) : 0;
    storage_ = allocate<uint8_t>(n + 1);
    moveUnits(data(), reinterpret_cast<const uint8_t*>(text), n);
    length_ = n;
    maxLength_ = n + 1;
}

// A null pointer or a count of 0 or less gives an empty descriptor of capacity 1.
TDes8::TDes8(const uint8_t* bytes, int count) {
    const int n = bytes && count > 0 ? count : 0;
    storage_ = allocate<uint8_t>(n + 1);
    moveUnits(data(), bytes, n);
    length_ = n;
    maxLength_ = n + 1;
}

TDes8 TDes8::View(const uint8_t* bytes, int count) {
    TDes8 view;
    view.SetView(bytes, count);
    return view;
}

TDes8::TDes8(Fresh fresh) : storage_(allocate<uint8_t>(fresh.capacity)), maxLength_(fresh.capacity) {}

// Only the length is copied; the bytes past it stay zero from allocate.
TDes8::TDes8(DeepCopy, const TDes8& other)
    : storage_(allocate<uint8_t>(other.maxLength_)), maxLength_(other.maxLength_), length_(other.length_) {
    moveUnits(data(), other.data(), other.length_);
}

// The old array is released when no other handle holds it; the new one stays alive through the
// shared count.
void TDes8::Set(const TDes8& other) {
    storage_ = other.storage_;
    maxLength_ = other.maxLength_;
    length_ = other.length_;
}

// For length 5, index 9 reads element 4 and index -2 reads element 0.
uint8_t& TDes8::operator[](int index) {
    if (length_ <= 0) {
        // Reset on each call, so a value written through an earlier reference is lost.
        spare_ = 0;
        return spare_;
    }
    return data()[std::clamp(index, 0, length_ - 1)];
}

uint8_t TDes8::operator[](int index) const {
    if (length_ <= 0) {
        return 0;
    }
    return data()[std::clamp(index, 0, length_ - 1)];
}

bool TDes8::operator==(const TDes8& other) const {
    if (length_ != other.length_) {
        return false;
    }
    // Length 0 skips memcmp, since either pointer may be null.
    return length_ == 0 || std::memcmp(data(), other.data(), static_cast<size_t>(length_)) == 0;
}

void TDes8::Append(const TDes8& other) {
    // Handles sharing one array may overlap here; moveUnits uses memmove for that.
    Append(other.data(), other.length_);
}

TDes8& TDes8::operator+=(const TDes8& other) {
    Append(other);
    return *this;
}

void TDes8::Append(uint8_t byte) {
    // In a full buffer the byte is dropped.
    if (length_ < maxLength_) {
        data()[length_++] = byte;
    }
}

void TDes8::Append(const uint8_t* bytes, int count) {
    // All or nothing: with capacity 10 and length 7, appending 4 bytes does nothing.
    if (count < 0 || (count > 0 && !bytes) || count > maxLength_ - length_) {
        return;
    }
    moveUnits(data() + length_, bytes, count);
    length_ += count;
}

void TDes8::Copy(const TDes8& other) {
    // A source with no storage or no capacity leaves the old content instead of emptying it.
    if (!other.data() || other.maxLength_ == 0) {
        return;
    }
    Copy(other.data(), other.length_);
}

void TDes8::Copy(const TDes16& other) {
    // A source longer than the capacity leaves the content unchanged.
    if (other.Length() > maxLength_) {
        return;
    }
    // Narrowing in place is safe only because the two storages never coincide (different types).
    for (int i = 0; i < other.Length(); ++i) {
        data()[i] = static_cast<uint8_t>(other.Ptr()[i]);
    }
    length_ = other.Length();
}

void TDes8::Copy(const uint8_t* bytes, int count) {
    // A count of 0 empties the content; a count above the capacity leaves it unchanged.
    if (count < 0 || (count > 0 && !bytes) || count > maxLength_) {
        return;
    }
    moveUnits(data(), bytes, count);
    length_ = count;
}

void TDes8::SetLength(int n) {
    // A longer length exposes bytes that were never written: zeros from allocate, or older
    // content.
    if (n >= 0 && n <= maxLength_) {
        length_ = n;
    }
}

void TDes8::Delete(int position, int n) {
    // For length 10, position 8 and n 5, n becomes 2 and no bytes need to move.
    if (position < 0 || position >= length_ || n <= 0) {
        return;
    }
    n = std::min(n, length_ - position);
    moveUnits(data() + position, data() + position + n, length_ - position - n);
    length_ -= n;
}

int TDes8::Find(const TDes8& pattern, int start) const {
    start = std::max(start, 0);
    // A pattern longer than the content makes last negative, so the loop never runs and -1 comes
    // back.
    const int last = length_ - pattern.length_;
    for (int i = start; i <= last; ++i) {
        if (pattern.length_ == 0 ||
            std::memcmp(data() + i, pattern.data(), static_cast<size_t>(pattern.length_)) == 0) {
            return i;
        }
    }
    return -1;
}

void TDes8::LowerCase() {
    for (int i = 0; i < length_; ++i) {
        if (data()[i] >= 'A' && data()[i] <= 'Z') {
            // Adds 32, mapping 'A' (65) to 'a' (97).
            data()[i] = static_cast<uint8_t>(data()[i] + 32);
        }
    }
}

void TDes8::Num(int value) {
    // AppendNum from length 0 writes nothing when the digits do not fit, which is how the failure
    // is detected: capacity 3 and 12345 restore the old length.
    const int before = length_;
    length_ = 0;
    AppendNum(value, Decimal);
    if (length_ == 0) {
        length_ = before; // the digits did not fit: unchanged
        return;
    }
    // The zero byte is added only when there is room, and its result is not checked.
    ZeroTerminate();
}

void TDes8::AppendNum(int value, int radixCode) {
    // An unknown radix code changes nothing.
    uint32_t base = 0;
    if (radixCode == Hex) {
        base = 16;
    } else if (radixCode == Decimal) {
        base = 10;
    } else {
        return;
    }
    // The first pass only counts the digits (255 in hex gives 2), so the fit is known before
    // anything is written.
    int digits = 0;
    uint32_t rest = asUnsigned(value);
    do {
        ++digits;
        rest /= base;
    } while (rest != 0);
    if (digits > maxLength_ - length_) {
        return;
    }
    rest = asUnsigned(value);
    // Written from the last digit backward, least significant first.
    for (int i = length_ + digits - 1; i >= length_; --i) {
        data()[i] = static_cast<uint8_t>(hexDigit(rest % base));
        rest /= base;
    }
    length_ += digits;
}

void TDes8::Num(int value, int radixCode) {
    // Zero comes first, so a value that does not fit leaves the content empty, unlike Num(int),
    // which keeps it.
    Zero();
    AppendNum(value, radixCode);
}

uint32_t TDes8::toUInt(uint32_t& value) const {
    if (length_ == 0) {
        return 0;
    }
    uint32_t result = 0;
    uint32_t place = 1;
    for (int i = length_ - 1; i >= 0; --i) {
        // "42" gives 2*1 + 4*10 = 42; a byte below '0' wraps in unsigned arithmetic.
        result += (static_cast<uint32_t>(data()[i]) - '0') * place;
        place *= 10;
    }
    value = result;
    return result;
}

bool TDes8::ZeroTerminate() {
    // With no room, nothing is written and false comes back.
    if (length_ >= maxLength_) {
        return false;
    }
    data()[length_] = 0;
    return true;
}

std::string TDes8::toString() const {
    // Returns early so a descriptor without storage never hands a null pointer to std::string.
    if (length_ == 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data()), static_cast<size_t>(length_));
}

// ---- TDes16 ----

TDes16::TDes16() = default;

TDes16::TDes16(const TDes16& other)
    : storage_(other.storage_), length_(other.length_), maxLength_(other.maxLength_) {}

TDes16& TDes16::operator=(const TDes16& other) {
    Set(other);
    return *this;
}

TDes16::~TDes16() = default;

TDes16::TDes16(const std::string& text) {
    const int n = static_cast<int>(text.size());
    storage_ = allocate<uint16_t>(n + 1);
    for (int i = 0; i < n; ++i) {
        // Each byte becomes int8_t, then int16_t, sign-extending: 0xE9 becomes -23, then 0xFFE9.
        data()[i] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(text[i])));
    }
    length_ = n;
    maxLength_ = n + 1;
}

TDes16::TDes16(Fresh fresh) : storage_(allocate<uint16_t>(fresh.capacity)), maxLength_(fresh.capacity) {}

// As in TDes8, only the length is copied; the rest stays zero.
TDes16::TDes16(DeepCopy, const TDes16& other)
    : storage_(allocate<uint16_t>(other.maxLength_)), length_(other.length_), maxLength_(other.maxLength_) {
    moveUnits(data(), other.data(), other.length_);
}

void TDes16::Set(const TDes16& other) {
    storage_ = other.storage_;
    length_ = other.length_;
    maxLength_ = other.maxLength_;
}

uint16_t& TDes16::operator[](int index) {
    if (length_ <= 0) {
        spare_ = 0;
        return spare_;
    }
    return data()[std::clamp(index, 0, length_ - 1)];
}

uint16_t TDes16::operator[](int index) const {
    if (length_ <= 0) {
        return 0;
    }
    return data()[std::clamp(index, 0, length_ - 1)];
}

void TDes16::Append(const TDes16& other) {
    Append(other.data(), other.length_);
}

TDes16& TDes16::operator+=(const TDes16& other) {
    Append(other);
    return *this;
}

void TDes16::Append(uint16_t unit) {
    if (length_ < maxLength_) {
        data()[length_++] = unit;
    }
}

void TDes16::Append(const uint16_t* units, int count) {
    if (count < 0 || (count > 0 && !units) || count > maxLength_ - length_) {
        return;
    }
    moveUnits(data() + length_, units, count);
    length_ += count;
}

void TDes16::Copy(const TDes16& other) {
    // There is no storage test: a source with none and length 0 empties this descriptor, where
    // TDes8::Copy would keep the content.
    Copy(other.data(), other.length_);
}

void TDes16::Copy(const TDes8& other) {
    if (other.Length() > maxLength_) {
        return;
    }
    for (int i = 0; i < other.Length(); ++i) {
        // Each uint8_t widens to uint16_t by zero extension.
        data()[i] = other.Ptr()[i];
    }
    length_ = other.Length();
}

void TDes16::Copy(const uint16_t* units, int count) {
    if (count < 0 || (count > 0 && !units) || count > maxLength_) {
        return;
    }
    moveUnits(data(), units, count);
    length_ = count;
}

void TDes16::SetLength(int n) {
    if (n >= 0 && n <= maxLength_) {
        length_ = n;
    }
}

std::string TDes16::toString() const {
    // A full buffer, such as a TFixedBuf16<256> holding 256 units, gives an empty string.
    if (length_ >= maxLength_) {
        return {};
    }
    // The text ends at its first zero unit, as a terminated wide string would.
    int n = 0;
    while (n < length_ && data()[n] != 0) {
        ++n;
    }
    // Only the n units before the first zero reach utf16ToUtf8.
    return utf16ToUtf8(data(), n);
}
