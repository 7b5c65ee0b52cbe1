/*
 * Tests TDes8 and TDes16, length-counted strings of bytes and of 16-bit units, and their
 * fixed-capacity forms TFixedBuf8 and TFixedBuf16. A plain descriptor built from another shares
 * that one's storage: writes show through every handle, the storage lasts until the last handle
 * goes, and each handle keeps its own length. View points at outside bytes, and fixed buffers copy
 * deep. Operations that would pass the capacity or take a negative count leave the content
 * unchanged rather than cutting it, and out-of-range indexes clamp to the first or last byte, or
 * fall on a scratch byte when the descriptor is empty.
 */
#include "Descriptors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Copies the string's bytes into a new descriptor whose capacity is one more than the length, as
// the constructor tests below show.
TDes8 text8(const std::string& s) {
    return TDes8(s, static_cast<int>(s.size()));
}

// Fills a fixed buffer of capacity N. Copy keeps all or nothing, so text longer than N leaves the
// buffer empty.
template <int N>
TFixedBuf8<N> fixed8(const std::string& s) {
    TFixedBuf8<N> buf;
    buf.Copy(text8(s));
    return buf;
}

// Keeps only the low byte of each 16-bit unit, so it reads back ASCII content only.
std::string units(const TDes16& d) {
    std::string out;
    for (int i = 0; i < d.Length(); ++i) {
        out += static_cast<char>(d.Ptr()[i]);
    }
    return out;
}

// ---- construction ----

TEST(TDes8, DefaultHasNoStorage) {
    // With null storage and capacity 0, ZeroTerminate fails and Append is ignored.
    TDes8 d;
    EXPECT_EQ(d.Ptr(), nullptr);
    EXPECT_EQ(d.Length(), 0);
    EXPECT_EQ(d.MaxLength(), 0);
    EXPECT_FALSE(d.ZeroTerminate());
    d.Append(uint8_t{'x'});
    EXPECT_EQ(d.Length(), 0);
    EXPECT_EQ(d[0], 0); // scratch byte, no storage touched
    TDes8 copy(d);      // storage-less copies are safe to destroy in any order
    EXPECT_EQ(copy.Length(), 0);
}

// A view reads the bytes where they are; it never writes past them or frees them.
TEST(TDes8, ViewOfBytesInPlace) {
    uint8_t bytes[] = {1, 2, 3};
    TDes8 view = TDes8::View(bytes, 3);
    EXPECT_EQ(view.Ptr(), bytes);
    EXPECT_EQ(view.Length(), 3);
    EXPECT_EQ(view.MaxLength(), 3);
    // A view's capacity equals its length, 3, so this Append is ignored.
    view.Append(uint8_t{4});
    EXPECT_EQ(view.Length(), 3);
    const TDes8 copy = view;
    EXPECT_EQ(copy.Ptr(), bytes);
    TFixedBuf8<4> kept;
    kept.Copy(view);
    EXPECT_EQ(kept, view);
    EXPECT_NE(kept.Ptr(), bytes);
    // SetView with null detaches this handle only, and a zero-count View also gives null storage;
    // the earlier copy still points at the bytes.
    view.SetView(nullptr, 0);
    EXPECT_EQ(view.Ptr(), nullptr);
    EXPECT_EQ(view.Length(), 0);
    EXPECT_EQ(TDes8::View(bytes, 0).Ptr(), nullptr);
    EXPECT_EQ(copy.Ptr(), bytes);
}

TEST(TDes8, ConstructorFromTextAndCount) {
    // Takes the first count bytes and adds one byte of capacity for a terminating zero, so "hello"
    // with count 3 gives "hel" with capacity 4. A count of -1 gives length 0 with capacity 1.
    TDes8 d(std::string("hello"), 3);
    EXPECT_EQ(d.toString(), "hel");
    EXPECT_EQ(d.MaxLength(), 4);
    EXPECT_TRUE(d.ZeroTerminate());
    // A count past the text is cut to the text instead of reading beyond it.
    TDes8 longer(std::string("ab"), 10);
    EXPECT_EQ(longer.toString(), "ab");
    EXPECT_EQ(longer.MaxLength(), 3);
    TDes8 negative(std::string("ab"), -1);
    EXPECT_EQ(negative.Length(), 0);
    EXPECT_EQ(negative.MaxLength(), 1);
}

TEST(TDes8, ConstructorsFromBytesAndText) {
    // Length is counted, not found by scanning, so byte input may hold zeros. The C-string
    // constructor stores a NUL after the text within its capacity of 4.
    const uint8_t bytes[] = {1, 0, 3};
    TDes8 b(bytes, 3);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b.MaxLength(), 4);
    EXPECT_EQ(b[1], 0);
    TDes8 c("abc");
    EXPECT_EQ(c.toString(), "abc");
    EXPECT_EQ(c.MaxLength(), 4);
    EXPECT_EQ(c.Ptr()[3], 0); // its NUL
}

TEST(TDes8, ConstructorFrom16BitKeepsLowBytes) {
    // Each 16-bit unit keeps only its low byte, so 0x0141 becomes 0x41. The capacity here equals
    // the length, with no extra byte.
    TFixedBuf16<4> w;
    const uint16_t u[] = {0x0141, 0x00FF, 0x0030};
    w.Copy(u, 3);
    TDes8 d(w);
    EXPECT_EQ(d.Length(), 3);
    EXPECT_EQ(d.MaxLength(), 3);
    EXPECT_EQ(d[0], 0x41);
    EXPECT_EQ(d[1], 0xFF);
    EXPECT_EQ(d[2], 0x30);
}

// ---- sharing ----

TEST(TDes8, CopiesShareBytesButNotLength) {
    // a and b share buf's bytes. b's Append writes "XY" at offsets 3 and 4 of that storage but
    // grows only b's length, and a sees them once its length is set to 5.
    TFixedBuf8<16> buf = fixed8<16>("abc");
    TDes8 a(buf);
    TDes8 b(a);
    b.Append(text8("XY"));
    EXPECT_EQ(a.Length(), 3); // own length
    EXPECT_EQ(b.toString(), "abcXY");
    a.SetLength(5);
    EXPECT_EQ(a.toString(), "abcXY"); // the bytes landed in the shared storage
    b[0] = 'z';
    EXPECT_EQ(buf.toString(), "zbc");
}

TEST(TDes8, SharedStorageOutlivesItsOwnerInAnyOrder) {
    // Each order of destroying three handles of one storage; ASan checks the frees.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
    for (const auto& order : orders) {
        std::vector<std::optional<TDes8>> handles(3);
        // The fixed buffer is destroyed before any handle, so the shared bytes must outlive the
        // buffer that made them. The four orders release handle 0, 2 or 1 first.
        auto owner = std::make_unique<TFixedBuf8<8>>(fixed8<8>("data"));
        handles[0].emplace(*owner);
        handles[1].emplace(*handles[0]);
        handles[2].emplace();
        *handles[2] = *handles[1]; // assignment shares too
        owner.reset();
        for (int i : order) {
            EXPECT_EQ(handles[i]->toString(), "data");
            handles[i].reset();
        }
    }
}

TEST(TDes8, AssignmentAndSetReleaseOldStorage) {
    TFixedBuf8<4> first = fixed8<4>("one");
    TFixedBuf8<4> second = fixed8<4>("two");
    // Rebinding by assignment or Set lets go of the old storage and shares the new one.
    TDes8 h(first);
    h = second;
    EXPECT_EQ(h.toString(), "two");
    h.Set(first);
    EXPECT_EQ(h.toString(), "one");
    h = h; // self-assignment keeps the storage
    EXPECT_EQ(h.toString(), "one");
}

TEST(TDes8, ByValueParameterWritesIntoCallersBytes) {
    TFixedBuf8<8> buf = fixed8<8>("abc");
    // A TDes8 taken by value is another handle on the same bytes, so the write at index 1 reaches
    // buf.
    auto callee = [](TDes8 d) { d[1] = 'X'; };
    callee(buf);
    EXPECT_EQ(buf.toString(), "aXc");
}

// ---- fixed buffers ----

TEST(TFixedBuf8, CopyIsDeepAndAssignmentCopiesBytes) {
    // Fixed buffers copy their bytes rather than share them, so b and c change without touching a.
    TFixedBuf8<8> a = fixed8<8>("abc");
    TFixedBuf8<8> b(a);
    b[0] = 'z';
    EXPECT_EQ(a.toString(), "abc");
    EXPECT_EQ(b.MaxLength(), 8);
    TFixedBuf8<8> c;
    c = a;
    c[1] = 'q';
    EXPECT_EQ(a.toString(), "abc");
    EXPECT_EQ(c.toString(), "aqc");
    TFixedBuf8<2> small = fixed8<2>("xy");
    small = a; // does not fit: unchanged
    EXPECT_EQ(small.toString(), "xy");
}

TEST(TFixedBuf8, ConstructorFromDescriptorKeepsWholeOrNothing) {
    // Built from a descriptor, a fixed buffer takes all of it or none: 20 bytes fill
    // TFixedBuf8<20>, while 21 leave it empty with capacity still 20.
    const std::string twenty(20, 'a');
    TFixedBuf8<20> full(text8(twenty));
    EXPECT_EQ(full.Length(), 20);
    TFixedBuf8<20> empty(text8(twenty + "b"));
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.MaxLength(), 20);
}

TEST(TFixedBuf16, CopyIsDeepAndConstructorFromDescriptor) {
    // Constructing from a buffer of another capacity follows the same all-or-nothing rule: 3 units
    // fit in 256 but not in 2.
    TFixedBuf16<4> a;
    a.Copy(text8("abc"));
    TFixedBuf16<4> b(a);
    b[0] = 'z';
    EXPECT_EQ(units(a), "abc");
    EXPECT_EQ(units(b), "zbc");
    TFixedBuf16<256> fits(a);
    EXPECT_EQ(units(fits), "abc");
    TFixedBuf16<2> tooSmall(a);
    EXPECT_EQ(tooSmall.Length(), 0);
}

// ---- operations at and past the bounds ----

struct OpCase {
    const char* name;
    int capacity;
    std::string start;
    std::function<void(TDes8&)> op;
    std::string expected;
};

// Each case fills a fixed buffer of capacity 4 or 16 with start, runs op through a TDes8
// reference, and compares the text. Only those two capacities are built because the size is a
// template argument.
class TDes8Bounds : public ::testing::TestWithParam<OpCase> {};

TEST_P(TDes8Bounds, ResultOrUnchanged) {
    const OpCase& c = GetParam();
    std::unique_ptr<TDes8> target;
    switch (c.capacity) {
    case 4:
        target = std::make_unique<TFixedBuf8<4>>(fixed8<4>(c.start));
        break;
    case 16:
        target = std::make_unique<TFixedBuf8<16>>(fixed8<16>(c.start));
        break;
    default:
        FAIL() << "capacity";
    }
    ASSERT_EQ(target->toString(), c.start);
    c.op(*target);
    EXPECT_EQ(target->toString(), c.expected) << c.name;
}

const std::string ten = "0123456789";

// Appending 10 bytes to 6 fills 16 exactly, while appending to 7 would need 17 and changes
// nothing. Delete cuts a count past the end to the bytes left, so 4,100 on six bytes keeps "abcd",
// but ignores a position at the length or below zero. AppendNum accepts only the Hex and Decimal
// radixes and prints -1 in hex as its 32-bit unsigned value. Num replaces the content, and a
// number that does not fit keeps the old text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TDes8Bounds,
    ::testing::Values(
        OpCase{"append fits exactly", 16, "abcdef", [](TDes8& d) { d.Append(text8(ten)); },
               "abcdef0123456789"},
        OpCase{"append one too many", 16, "abcdefg", [](TDes8& d) { d.Append(text8(ten)); }, "abcdefg"},
        OpCase{"append byte when full", 4, "abcd", [](TDes8& d) { d.Append(uint8_t{'x'}); }, "abcd"},
        OpCase{"append byte", 4, "abc", [](TDes8& d) { d.Append(uint8_t{'x'}); }, "abcx"},
        OpCase{"append storage-less", 4, "ab", [](TDes8& d) { d.Append(TDes8()); }, "ab"},
        OpCase{"append negative count", 4, "ab", [](TDes8& d) { d.Append(nullptr, -3); }, "ab"},
        OpCase{"+= chains", 16, "a", [](TDes8& d) { (d += text8("b")) += text8("c"); }, "abc"},
        OpCase{"copy storage-less keeps", 4, "abc", [](TDes8& d) { d.Copy(TDes8()); }, "abc"},
        OpCase{"copy empty fixed empties", 4, "abc", [](TDes8& d) { d.Copy(TFixedBuf8<3>()); }, ""},
        OpCase{"copy too long keeps", 4, "abc", [](TDes8& d) { d.Copy(text8("12345")); }, "abc"},
        OpCase{"copy fits", 4, "abc", [](TDes8& d) { d.Copy(text8("1234")); }, "1234"},
        OpCase{"setlength past capacity", 4, "ab", [](TDes8& d) { d.SetLength(5); }, "ab"},
        OpCase{"setlength negative", 4, "ab", [](TDes8& d) { d.SetLength(-1); }, "ab"},
        OpCase{"setlength shrinks", 4, "abcd", [](TDes8& d) { d.SetLength(1); }, "a"},
        OpCase{"delete middle", 16, "abcdef", [](TDes8& d) { d.Delete(1, 2); }, "adef"},
        OpCase{"delete at length", 16, "abc", [](TDes8& d) { d.Delete(3, 1); }, "abc"},
        OpCase{"delete past the end is cut", 16, "abcdef", [](TDes8& d) { d.Delete(4, 100); }, "abcd"},
        OpCase{"delete negative position", 16, "abc", [](TDes8& d) { d.Delete(-1, 1); }, "abc"},
        OpCase{"delete negative count", 16, "abc", [](TDes8& d) { d.Delete(0, -2); }, "abc"},
        OpCase{"lowercase", 16, "MSN Key[@Z]", [](TDes8& d) { d.LowerCase(); }, "msn key[@z]"},
        OpCase{"num zero", 16, "xx", [](TDes8& d) { d.Num(0); }, "0"},
        OpCase{"num does not fit keeps", 4, "ab", [](TDes8& d) { d.Num(12345); }, "ab"},
        OpCase{"appendnum hex", 16, "x", [](TDes8& d) { d.AppendNum(255, TDes8::Hex); }, "xff"},
        OpCase{"appendnum dec", 16, "x", [](TDes8& d) { d.AppendNum(255, TDes8::Decimal); }, "x255"},
        OpCase{"appendnum bad radix", 16, "x", [](TDes8& d) { d.AppendNum(255, 2); }, "x"},
        OpCase{"appendnum zero", 16, "", [](TDes8& d) { d.AppendNum(0, TDes8::Hex); }, "0"},
        OpCase{"appendnum does not fit", 4, "ab", [](TDes8& d) { d.AppendNum(0x12345, TDes8::Hex); }, "ab"},
        OpCase{"appendnum negative as unsigned", 16, "", [](TDes8& d) { d.AppendNum(-1, TDes8::Hex); },
               "ffffffff"},
        OpCase{"num with radix replaces", 16, "abc", [](TDes8& d) { d.Num(4096, TDes8::Hex); }, "1000"},
        OpCase{"zero", 4, "abc", [](TDes8& d) { d.Zero(); }, ""}),
    [](const ::testing::TestParamInfo<OpCase>& info) {
        // Replaces each character that is not a letter or digit with an underscore, because gtest
        // parameter names may hold only letters, digits and underscores.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return n;
    });

// Indexes clamp: any index at or past the length reads the last byte, and negative ones read the
// first. With length 0, every index lands on a scratch byte that reads 0 afterwards.
TEST(TDes8, IndexRule) {
    TFixedBuf8<8> d = fixed8<8>("abc");
    EXPECT_EQ(d[0], 'a');
    EXPECT_EQ(d[3], 'c'); // at the length: the last byte
    EXPECT_EQ(d[100], 'c');
    EXPECT_EQ(d[-1], 'a');
    const TDes8& cd = d;
    EXPECT_EQ(cd[7], 'c');
    TFixedBuf8<8> empty;
    empty[0] = 'x'; // lands in the scratch byte, not the storage
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty.Length(), 0);
}

// Equality compares length and bytes, not storage or capacity, so an empty descriptor with no
// storage equals an empty fixed buffer.
TEST(TDes8, Equality) {
    EXPECT_TRUE(text8("abc") == fixed8<8>("abc"));
    EXPECT_TRUE(text8("abc") != text8("abd"));
    EXPECT_TRUE(text8("abc") != text8("ab"));
    EXPECT_TRUE(TDes8() == TFixedBuf8<4>());
}

// Find returns the offset of the first match at or after start, or -1. An empty pattern matches at
// the start, a negative start searches from 0 (so "c" in "abc" from -5 gives 2), and a pattern
// longer than the text gives -1.
TEST(TDes8, Find) {
    struct Case {
        std::string text, pattern;
        int start, expected;
    };
    const Case cases[] = {
        {"OK\r\n", "\r\n", 0, 2}, {"", "x", 0, -1},      {"abcd", "abcde", 0, -1}, {"abc", "", 0, 0},
        {"abab", "ab", 1, 2},     {"abab", "ab", 3, -1}, {"abc", "c", -5, 2},      {"abc", "bc", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text8(c.text).Find(text8(c.pattern), c.start), c.expected) << c.text << "/" << c.pattern;
    }
    EXPECT_EQ(text8("xxOK").Find(text8("OK")), 2);
}

// Num writes a terminating zero after the digits only when the capacity leaves room. Ten digits
// fill TFixedBuf8<10> with none, then "42" puts a zero at index 2, which is read through a shared
// handle lengthened to 3.
TEST(TDes8, NumWritesZeroByteOnlyWhenThereIsRoom) {
    TFixedBuf8<10> d;
    d.Num(1234567890);
    EXPECT_EQ(d.toString(), "1234567890");
    d.Num(42);
    EXPECT_EQ(d.toString(), "42");
    TDes8 wide(d);
    wide.SetLength(3);
    EXPECT_EQ(wide[2], 0);
}

// toUInt returns the value and also stores it in out. An empty descriptor returns 0 and leaves out
// as it was.
TEST(TDes8, ToUInt) {
    uint32_t out = 7;
    EXPECT_EQ(text8("0042").toUInt(out), 42u);
    EXPECT_EQ(out, 42u);
    out = 7;
    EXPECT_EQ(TFixedBuf8<4>().toUInt(out), 0u);
    EXPECT_EQ(out, 7u);
    // Traced: '4' gives 4, then 4*10 + 49 gives 89.
    EXPECT_EQ(text8("4a").toUInt(out), 89u); // 'a' counts 49: no digit check
    // One past the largest 32-bit value returns 0.
    EXPECT_EQ(text8("4294967296").toUInt(out), 0u);
}

TEST(TDes8, ToStringKeepsZeroBytes) {
    const uint8_t bytes[] = {'a', 0, 'b'};
    EXPECT_EQ(TDes8(bytes, 3).toString(), std::string("a\0b", 3));
}

TEST(TDes8, OverlappingCopiesWithinOneStorage) {
    // Appending a shared copy of itself: the source bytes are read as they were.
    TFixedBuf8<16> d = fixed8<16>("abc");
    TDes8 alias(d);
    // With d cut to 2, alias keeps length 3 over the same bytes, so Append reads "abc" from offset
    // 0 and writes it at offset 2. A forward byte-by-byte copy would overwrite the 'c' before
    // reading it and give "ababa".
    d.SetLength(2);
    d.Append(alias); // "ab" + "abc"
    EXPECT_EQ(d.toString(), "ababc");

    TFixedBuf8<16> e = fixed8<16>("abcdef");
    TDes8 tail(e);
    tail.Copy(e); // same storage
    EXPECT_EQ(tail.toString(), "abcdef");

    TFixedBuf8<16> f = fixed8<16>("0123456789");
    // g shares f's storage, so Copy("xy") overwrites f's first two bytes. Append then reads f's 10
    // bytes and writes them after g's 2, using 12 of 16.
    TDes8 g(f);
    g.Copy(text8("xy"));
    g.Append(f); // f still sees its own 10 bytes, now starting "xy"
    EXPECT_EQ(g.toString(), "xyxy23456789");
}

// ---- 16-bit ----

TEST(TDes16, ConstructorFromTextSignExtendsAndCopyZeroExtends) {
    // Built from a std::string, each char is sign-extended, so 0xE9 becomes 0xFFE9. Copy from a
    // TDes8 reads unsigned bytes and gives 0x00E9, and the capacity is the length plus one, 3.
    TDes16 s(std::string("a\xE9"));
    EXPECT_EQ(s.Length(), 2);
    EXPECT_EQ(s.MaxLength(), 3);
    EXPECT_EQ(s[1], 0xFFE9);
    TFixedBuf16<4> z;
    z.Copy(text8("a\xE9"));
    EXPECT_EQ(z[1], 0x00E9);
}

TEST(TDes16, ToStringEmptyWhenFull) {
    // toString gives an empty string when the buffer has no room past its length: 25 units in
    // capacity 25 give "", while 24 give the text.
    TFixedBuf16<25> d;
    d.Copy(text8(std::string(25, 'x')));
    EXPECT_EQ(d.Length(), 25);
    EXPECT_EQ(d.toString(), "");
    d.SetLength(24);
    EXPECT_EQ(d.toString(), std::string(24, 'x'));
}

TEST(TDes16, ToStringIsUtf8AndStopsAtZeroUnit) {
    // toString encodes as UTF-8 and stops at the first zero unit, so 'B' is left out. The pair
    // D83D DE00 becomes one 4-byte character, and a lone high surrogate becomes the three-byte
    // replacement character.
    TFixedBuf16<8> d;
    const uint16_t u[] = {'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0, 'B'};
    d.Copy(u, 7);
    EXPECT_EQ(d.toString(), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    const uint16_t lone[] = {0xD800, 'x'};
    d.Copy(lone, 2);
    EXPECT_EQ(d.toString(), "\xEF\xBF\xBDx");
}

TEST(TDes16, BoundsAndSharing) {
    // The 16-bit forms keep the TDes8 rules. Shared appends show in d once its length grows, a
    // 5-unit Copy or SetLength(5) past capacity 4 changes nothing, += of two units fits only while
    // two units are free, and index 9 reads the last unit.
    TFixedBuf16<4> d;
    d.Copy(text8("abc"));
    TDes16 shared(d);
    shared.Append(uint16_t{'d'});
    shared.Append(uint16_t{'e'}); // full: nothing
    EXPECT_EQ(units(shared), "abcd");
    d.SetLength(4);
    EXPECT_EQ(units(d), "abcd");
    d.Copy(text8("12345"));
    EXPECT_EQ(units(d), "abcd");
    d.SetLength(5);
    EXPECT_EQ(d.Length(), 4);
    TFixedBuf16<2> two;
    two.Copy(text8("xy"));
    d.SetLength(2);
    d += two;
    EXPECT_EQ(units(d), "abxy");
    d += two; // does not fit
    EXPECT_EQ(units(d), "abxy");
    EXPECT_EQ(d[9], 'y');
    TFixedBuf16<2> empty;
    EXPECT_EQ(empty[0], 0);
}

} // namespace
