/*
 * Tests the password record helpers and the module behind them. Records made by MakeRecord start
 * with "pbkdf2-sha256$" and the round count. IsRecord and CheckRecord reject every malformed
 * variant listed. A record from an earlier build still checks against its password. The loaded
 * module's PBKDF2 must reproduce published test vectors. When the module cannot be loaded, nothing
 * is made or matched and one log line is written. SameText is tested last.
 */
#include "KAV2PasswordHash.h"
#include "KAV2PasswordModule.h"

#include "HexText.h"
#include "UnusableModules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kavio::test::UnusableModule;
using kavio::test::UnusableModuleFolder;
using kavio::test::UnusableModules;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Made by an earlier build of the client, with its default count.
const std::string EarlierRecord = "pbkdf2-sha256$100000$de46555f641d3a0f2c2d9bbdbe9e5188$"
                                  "f8eb832b1c1e2d1e0362c043eaed608a15d87b26a0302e877e858c6acb246df4";
// Differs from the wrong password checked below only in the case of its first letter, so the check
// must be exact.
const std::string EarlierPassword = "Start me up, 2026!";

TEST(KAV2PasswordHash, RecordChecksOnlyItsPassword) {
    // MakeRecord takes an explicit round count and returns an optional, empty when no record could
    // be made.
    auto record = KAV2PasswordHash::MakeRecord("pass word", 2000);
    ASSERT_TRUE(record);
    EXPECT_TRUE(KAV2PasswordHash::IsRecord(*record));
    // rfind with position 0 is a prefix test: the record starts with the algorithm and the 2000
    // rounds asked for.
    EXPECT_EQ(record->rfind("pbkdf2-sha256$2000$", 0), 0u);
    EXPECT_EQ(record->find("pass word"), std::string::npos);
    EXPECT_TRUE(KAV2PasswordHash::CheckRecord(*record, "pass word"));
    EXPECT_FALSE(KAV2PasswordHash::CheckRecord(*record, "pass Word"));
    EXPECT_FALSE(KAV2PasswordHash::CheckRecord(*record, ""));
}

TEST(KAV2PasswordHash, MalformedRecordsMatchNothing) {
    // A valid record of the password "x", used for near misses: one with a trailing separator, one
    // a character short.
    auto good = *KAV2PasswordHash::MakeRecord("x", 2000);
    const std::string salt(32, 'a');
    const std::string hash(64, 'b');
    // Each entry breaks one rule while keeping the rest well formed. From the cases, a valid
    // record has a 32-character salt and a 64-character hex hash, and its round count lies
    // strictly between 12 and 999999999 (2000 passes). The shapes tested include no fields, the
    // wrong algorithm, an empty count, a short salt, a long hash, a trailing separator and non-hex
    // digits.
    const std::string bad[] = {
        "",
        "x",
        "pbkdf2-sha256",
        "pbkdf2-sha1$2000$" + salt + "$" + hash,
        "pbkdf2-sha256$$" + salt + "$" + hash,
        "pbkdf2-sha256$12$" + salt + "$" + hash,        // too few rounds
        "pbkdf2-sha256$999999999$" + salt + "$" + hash, // would freeze the prompt
        "pbkdf2-sha256$2000$" + salt.substr(2) + "$" + hash,
        "pbkdf2-sha256$2000$" + salt + "$" + hash + "00",
        "pbkdf2-sha256$2000$" + salt + "$" + hash + "$",
        "pbkdf2-sha256$2000$" + salt + "$" + std::string(64, 'G'),
        good + "$",
        good.substr(0, good.size() - 1),
    };
    // Both functions must reject each entry, so a malformed record never matches, even with "x",
    // the password of the valid one.
    for (const auto& record : bad) {
        EXPECT_FALSE(KAV2PasswordHash::IsRecord(record)) << record;
        EXPECT_FALSE(KAV2PasswordHash::CheckRecord(record, "x")) << record;
    }
}

TEST(KAV2PasswordHash, RecordsMadeEarlierStillCheck) {
    EXPECT_TRUE(KAV2PasswordHash::CheckRecord(EarlierRecord, EarlierPassword));
    EXPECT_FALSE(KAV2PasswordHash::CheckRecord(EarlierRecord, "start me up, 2026!"));
}

// key is hex text, so the derived length is half its size: 128 hex characters ask for 64 bytes.
struct Vector {
    std::string password;
    std::string salt;
    int iterations;
    std::string key;
};
void PrintTo(const Vector& v, std::ostream* os) {
    *os << v.password << "/" << v.salt << "/" << v.iterations;
}

class PasswordModuleVectors : public ::testing::TestWithParam<Vector> {};

// The PBKDF2-HMAC-SHA256 vectors published with scrypt (RFC 7914).
TEST_P(PasswordModuleVectors, DerivesThePublishedKey) {
    using namespace KAV2PasswordHash;
    // Functions() is null when the module could not be loaded, and the assertion stops the case
    // there.
    const ModuleFunctions* module = PasswordModule::Current(PasswordModuleKind).Functions();
    ASSERT_TRUE(module);
    const Vector& v = GetParam();
    std::string key(v.key.size() / 2, '\0');
    // The salt goes in as raw bytes, and the output length asked for equals the expected key's
    // byte count.
    ASSERT_TRUE(module->pbkdf2Sha256(v.password, reinterpret_cast<const unsigned char*>(v.salt.data()),
                                     v.salt.size(), v.iterations,
                                     reinterpret_cast<unsigned char*>(key.data()), key.size()));
    EXPECT_EQ(HexText::encode(key), v.key);
}

// The second vector runs 80000 rounds, so it is the slow one. Both expect 64-byte keys.
INSTANTIATE_TEST_SUITE_P(
    Rfc7914, PasswordModuleVectors,
    ::testing::Values(Vector{"passwd", "salt", 1,
                             "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                             "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
                      Vector{"Password", "NaCl", 80000,
                             "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                             "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"}));

// Member order matters: dir exists before module is built from a path inside it, and module exists
// before inForce takes its address. Each parameter describes one kind of unusable module file.
class WithoutThePasswordModule : public ::testing::TestWithParam<UnusableModule> {
protected:
    UnusableModuleFolder dir;
    KAV2PasswordHash::PasswordModule module{KAV2PasswordHash::PasswordModuleKind,
                                            GetParam().path(dir, KAV2PasswordHash::ModuleFile)};
    KAV2PasswordHash::PasswordModule::InForce inForce{&module};
};

// Stderr is captured around both the make and the check, so the log assertions cover both calls.
TEST_P(WithoutThePasswordModule, NoRecordIsMadeNoneMatchesAndItIsLoggedOnce) {
    ::testing::internal::CaptureStderr();
    const auto made = KAV2PasswordHash::MakeRecord("new pass");
    const bool matched = KAV2PasswordHash::CheckRecord(EarlierRecord, EarlierPassword);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(made);
    EXPECT_FALSE(matched);
    EXPECT_TRUE(KAV2PasswordHash::IsRecord(EarlierRecord))
        << "telling a record from a password needs no module";
    EXPECT_THAT(
        log, StartsWith("kavio: password hashing not loaded, start-up passwords cannot be set or checked: "));
    // Two calls failed but exactly one line was written, so the failure is logged once, not once
    // per use.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// Each instance is named after its parameter's name, so a failing case shows which module kind it
// was.
INSTANTIATE_TEST_SUITE_P(Modules, WithoutThePasswordModule, ::testing::ValuesIn(UnusableModules()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KAV2PasswordHash, SameText) {
    EXPECT_TRUE(KAV2PasswordHash::SameText("abc", "abc"));
    EXPECT_TRUE(KAV2PasswordHash::SameText("", ""));
    EXPECT_FALSE(KAV2PasswordHash::SameText("abc", "abd"));
    // Strings of different lengths are unequal even when one is a prefix of the other.
    EXPECT_FALSE(KAV2PasswordHash::SameText("abc", "ab"));
}

} // namespace
