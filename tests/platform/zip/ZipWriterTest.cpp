/*
 * Tests the archive writer by writing real files and reading them back through ZipReader, with
 * libzip opened directly to see each entry's compression method and unzip as an outside reader.
 * readAll maps each entry name to its bytes, methodOf reads one entry's method, and pseudoText
 * makes repeatable, compressible text. The tests cover a round trip with progress, failures and a
 * stop that must keep the old archive, an empty file list and which suffixes are stored.
 */
#include "ZipWriter.h"
#include "ZipReader.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

using ::testing::IsEmpty;

using namespace kzip;
using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

namespace {

std::map<std::string, std::string> readAll(const std::string& archive) {
    ZipReader reader;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // on a failed open the map comes back empty.
    EXPECT_TRUE(reader.open(archive).ok);
    std::map<std::string, std::string> out;
    for (const auto& entry : reader.entries()) {
        std::string data;
        ZipResult r = reader.read(
            entry, [&](std::string_view piece) { return data.append(piece), true; }, 1u << 30);
        EXPECT_TRUE(r.ok) << r.error;
        out[entry.name] = data;
    }
    return out;
}

int methodOf(const std::string& archive, const std::string& name) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    zip_stat_t st;
    zip_stat(za, name.c_str(), 0, &st);
    zip_discard(za);
    return st.comp_method;
}

std::string pseudoText(std::size_t n, unsigned seed) {
    std::string s;
    s.reserve(n);
    unsigned x = seed;
    // Each step draws one of 500 words, so the text repeats enough to compress, and one seed
    // always gives the same text.
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "word" + std::to_string((x >> 16) % 500) + ' ';
    }
    // The last word is cut so the length is exactly n.
    s.resize(n);
    return s;
}

} // namespace

TEST(ZipWriter, RoundTripKeepsEveryByteAndStoresPackedSuffixes) {
    TempDir src, out;
    std::map<std::string, std::string> contents = {
        {"kavio.ini", "[General]\r\nFirstRun=0\r\n"},
        {"empty.dif", ""},
        {"sub/deep/a.dif", pseudoText(300000, 1)},
        {"big.dyc", pseudoText(5000, 2)}, // above the small large-file limit below: streamed
        {"pic.GIF", pseudoText(2000, 3)},
    };
    std::vector<ZipSourceFile> files;
    for (const auto& [name, data] : contents) {
        std::filesystem::create_directories((src.path() / name).parent_path());
        writeFile(src.path() / name, data);
        files.push_back({name, (src.path() / name).string()});
    }
    ZipWriterOptions options;
    options.largeFile = 4000;
    options.aheadBudget = 100; // the workers run one file ahead at most
    options.threads = 3;
    const std::string archive = out.file("03-07-05.kvb");

    std::vector<std::string> items;
    std::vector<int> percents;
    ZipProgress progress;
    progress.OnItemProgress = [&](const std::string& name) { items.push_back(name); };
    progress.OnTotalProgress = [&](int p) { percents.push_back(p); };
    ZipResult result = ZipWriter(options).write(archive, files, progress);
    ASSERT_TRUE(result.ok) << result.error;

    // Comparing whole maps checks every name, including the nested path and the empty file, and
    // every byte.
    EXPECT_EQ(readAll(archive), contents);
    // pic.GIF is stored because suffix matching ignores case, while the .dif and .dyc files are
    // deflated.
    EXPECT_EQ(methodOf(archive, "pic.GIF"), ZIP_CM_STORE);
    EXPECT_EQ(methodOf(archive, "sub/deep/a.dif"), ZIP_CM_DEFLATE);
    EXPECT_EQ(methodOf(archive, "big.dyc"), ZIP_CM_DEFLATE);

    struct stat st;
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    // Only the permission bits are compared: the archive is readable and writable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(items.size(), files.size());
    ASSERT_FALSE(percents.empty());
    // Percents must never go back and must end at 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    // Nothing of the build is left beside the archive.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
}

TEST(ZipWriter, OtherToolsReadTheArchive) {
    if (::access("/usr/bin/unzip", X_OK) != 0)
        GTEST_SKIP() << "no unzip";
    TempDir src, out;
    writeFile(src.path() / "a.dif", pseudoText(100000, 4));
    writeFile(src.path() / "b.png", "not really a picture");
    std::string archive = out.file("x.kvb");
    ASSERT_TRUE(
        ZipWriter().write(archive, {{"a.dif", src.file("a.dif")}, {"s/b.png", src.file("b.png")}}).ok);
    // unzip -tqq tests every entry's data quietly; exit status 0 means all entries passed.
    EXPECT_EQ(std::system(("/usr/bin/unzip -tqq '" + archive + "'").c_str()), 0);
}

TEST(ZipWriter, FailureOrStopKeepsTheOldArchive) {
    TempDir src, out;
    writeFile(src.path() / "a.dif", "data");
    ::mkfifo(src.file("pipe.dif").c_str(), 0600);
    // Links are never read through, whether the file is packed ahead or streamed as stored.
    std::filesystem::create_symlink(src.file("a.dif"), src.file("link.dif"));
    std::filesystem::create_symlink(src.file("a.dif"), src.file("link.jpg"));
    const std::string archive = out.file("old.kvb");
    writeFile(archive, "the old archive");

    struct Case {
        std::string name;
        std::vector<ZipSourceFile> files;
        bool stop;
        std::string error;
    } cases[] = {
        {"missing file",
         {{"a.dif", src.file("a.dif")}, {"gone.dif", src.file("gone.dif")}},
         false,
         "gone.dif"},
        {"pipe in place of a file", {{"pipe.dif", src.file("pipe.dif")}}, false, "not a regular file"},
        {"link packed ahead", {{"link.dif", src.file("link.dif")}}, false, "link.dif: a symbolic link"},
        {"link streamed", {{"link.jpg", src.file("link.jpg")}}, false, "link.jpg: a symbolic link"},
        {"stopped", {{"a.dif", src.file("a.dif")}}, true, "Cancelled"},
    };
    // The same archive path serves every case, so each must leave the bytes first written there
    // and no other file in the folder.
    for (const auto& c : cases) {
        // A stop flag already set before the call gives the cancelled case.
        std::atomic<bool> stop{c.stop};
        ZipResult result = ZipWriter().write(archive, c.files, {}, &stop);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.cancelled, c.stop) << c.name;
        EXPECT_THAT(result.error, ::testing::HasSubstr(c.error)) << c.name;
        EXPECT_EQ(readFile(archive), "the old archive") << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << c.name;
    }
}

TEST(ZipWriter, NoFilesGiveAnEmptyArchive) {
    TempDir out;
    std::string archive = out.file("e.kvb");
    ASSERT_TRUE(ZipWriter().write(archive, {}).ok);
    ZipReader reader;
    ASSERT_TRUE(reader.open(archive).ok);
    EXPECT_THAT(reader.entries(), IsEmpty());
}

TEST(ZipWriter, StoredSuffixes) {
    // Matching ignores case and looks at the suffix after the last dot.
    for (const char* name : {"a.gif", "b.PNG", "c.z", "d.tgz", "e.gzip", "f/g.jar", "h.cab"})
        EXPECT_TRUE(ZipWriter::isStoredSuffix(name)) << name;
    // A bare word, a suffix on a folder name and a suffix with extra characters are not matched.
    for (const char* name : {"kavio.ini", "gif", "a.gif/x", "a.dif", "info", "a.gz2"})
        EXPECT_FALSE(ZipWriter::isStoredSuffix(name)) << name;
}
