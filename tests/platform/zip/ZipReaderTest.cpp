/*
 * Tests the archive reader against archives built directly with libzip, so each entry's name
 * bytes, Unix mode and data are exactly what the test sets. makeArchive writes such an archive,
 * and readEntry gathers one entry's data through the reader's piece callback under a byte cap. The
 * tests check names, kinds, sizes, the cap, damaged bytes, a non-archive and a duplicated name.
 */
#include "ZipReader.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

using ::testing::HasSubstr;

using namespace kzip;
using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

namespace {

struct FixtureEntry {
    std::string name;
    std::string data;
    mode_t mode = S_IFREG | 0644;
};

void makeArchive(const std::string& path, const std::vector<FixtureEntry>& entries) {
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const auto& e : entries) {
        // The buffer is not given to libzip to free and is only read at zip_close, so the entries
        // vector must outlive the close below.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        // Raw encoding stores the name bytes as given, which lets a backslash reach the reader
        // unchanged.
        zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << e.name;
        // Unix mode bits go in the upper 16 bits of the external attributes; the link and folder
        // checks below rely on them.
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(e.mode) << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

std::string readEntry(const ZipReader& reader, const ZipEntryInfo& entry, std::uint64_t cap, ZipResult& r) {
    std::string data;
    r = reader.read(
        entry, [&](std::string_view p) { return data.append(p), true; }, cap);
    return data;
}

} // namespace

TEST(ZipReader, NamesKindsAndSizes) {
    TempDir dir;
    std::string archive = dir.file("a.kvb");
    makeArchive(archive, {{"sub\\x.dif", "hello"},
                          {"link.dif", "/etc/passwd", S_IFLNK | 0777},
                          {"folder/", "", S_IFDIR | 0755},
                          {"plain", "12345678"}});
    ZipReader reader;
    ASSERT_TRUE(reader.open(archive).ok);
    const auto& e = reader.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].rawName, "sub\\x.dif");
    EXPECT_EQ(e[0].name, "sub/x.dif");
    EXPECT_EQ(e[0].size, 5u);
    EXPECT_FALSE(e[0].isSymlink);
    EXPECT_TRUE(e[1].isSymlink);
    EXPECT_TRUE(e[2].isDirectory);
    EXPECT_FALSE(e[3].isDirectory);

    ZipResult r;
    EXPECT_EQ(readEntry(reader, e[0], 100, r), "hello");
    EXPECT_TRUE(r.ok);
    readEntry(reader, e[3], 7, r); // one byte over the cap
    EXPECT_FALSE(r.ok);
}

TEST(ZipReader, DamagedDataAndNonArchivesFail) {
    TempDir dir;
    std::string archive = dir.file("a.kvb");
    std::string data(5000, 'x');
    makeArchive(archive, {{"a.dif", data}});
    // Flip a byte of the compressed data: the checksum or the inflater must catch it.
    std::string bytes = readFile(archive);
    // The first match is the name in the entry's local header, which comes before its data, so the
    // flip lands just past that name.
    std::size_t at = bytes.find("a.dif") + 5 + 2;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    writeFile(archive, bytes);
    ZipReader reader;
    // Damage may show at open or only at read; the read is checked only when open passes.
    if (reader.open(archive).ok) {
        ASSERT_EQ(reader.entries().size(), 1u);
        ZipResult r;
        std::string out = readEntry(reader, reader.entries()[0], 1u << 20, r);
        EXPECT_FALSE(r.ok && out == data);
        EXPECT_FALSE(r.ok);
    }

    writeFile(dir.file("text.kvb"), "this is no archive");
    EXPECT_FALSE(ZipReader().open(dir.file("text.kvb")).ok);
    EXPECT_FALSE(ZipReader().open(dir.file("missing.kvb")).ok);
}

// An archive that names one entry twice is damaged, not in the way of a file on disk.
TEST(ZipReader, TheSameNameTwiceIsADamagedArchive) {
    TempDir dir;
    std::string archive = dir.file("a.kvb");
    makeArchive(archive, {{"a.dif", "first"}, {"b.dif", "second"}});
    std::string bytes = readFile(archive);
    // Each replaced 'b' stops that spot matching, so searching on from it reaches the next copy
    // until every copy of the name reads a.dif.
    for (std::size_t at = bytes.find("b.dif"); at != std::string::npos; at = bytes.find("b.dif", at))
        bytes[at] = 'a';
    writeFile(archive, bytes);
    ZipResult r = ZipReader().open(archive);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, archive + ": the archive is damaged: it holds two entries of one name");
}
