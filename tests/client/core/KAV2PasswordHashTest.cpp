#include "KAV2PasswordHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KAV2PasswordHash, RecordChecksOnlyItsPassword) {
    auto record = KAV2PasswordHash::MakeRecord("pass word", 2000);
    ASSERT_TRUE(record);
    EXPECT_TRUE(KAV2PasswordHash::IsRecord(*record));
    EXPECT_EQ(record->rfind("pbkdf2-sha256$2000$", 0), 0u);
    EXPECT_EQ(record->find("pass word"), std::string::npos);
    EXPECT_TRUE(KAV2PasswordHash::CheckRecord(*record, "pass word"));
    EXPECT_FALSE(KAV2PasswordHash::CheckRecord(*record, "pass Word"));
    EXPECT_FALSE(KAV2PasswordHash::CheckRecord(*record, ""));
}

TEST(KAV2PasswordHash, MalformedRecordsMatchNothing) {
    auto good = *KAV2PasswordHash::MakeRecord("x", 2000);
    const std::string salt(32, 'a');
    const std::string hash(64, 'b');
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
    for (const auto& record : bad) {
        EXPECT_FALSE(KAV2PasswordHash::IsRecord(record)) << record;
        EXPECT_FALSE(KAV2PasswordHash::CheckRecord(record, "x")) << record;
    }
}

TEST(KAV2PasswordHash, SameText) {
    EXPECT_TRUE(KAV2PasswordHash::SameText("abc", "abc"));
    EXPECT_TRUE(KAV2PasswordHash::SameText("", ""));
    EXPECT_FALSE(KAV2PasswordHash::SameText("abc", "abd"));
    EXPECT_FALSE(KAV2PasswordHash::SameText("abc", "ab"));
}

} // namespace
