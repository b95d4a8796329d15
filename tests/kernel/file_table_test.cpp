/*
 * Runs a FileTable against real files in a temporary directory and checks handle numbers, error
 * codes, read counts, positions and contents. The fixture gives each test a fresh table and a
 * 10000-byte file, so a test can rely on no handles being open at its start. Failures show up as
 * HFILE_ERROR, as its unsigned form from read and write, or as a code in the OFSTRUCT passed to
 * open. Tests that change a file also look at it through std::filesystem, beside the table.
 */
#include "kernel/file_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace w16 {
namespace {

constexpr HTASK task_a = 0x10;
constexpr HTASK task_b = 0x20;
// read and write return an unsigned count, so failure has to be compared in that type. Zero is a
// valid result and means end of file or nothing asked for.
constexpr UINT read_error = UINT(HFILE_ERROR);

// The bytes run 3, 10, 17 and so on, wrapping from 255 at index 36 to 6 at index 37. Neighbours
// differ, so a skipped or doubled byte shows. NUL bytes occur too, so contents must be handled by
// length.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) & 0xFF);
    return s;
}

class FileTableTest : public testing::Test {
protected:
    // Drops the OFSTRUCT and does not check the handle; a test that needs the error code calls
    // files.open itself.
    HFILE open_read(const std::string& path, HTASK owner = task_a) {
        OFSTRUCT of{};
        return files.open(path.c_str(), &of, OF_READ, owner);
    }

    // The order of these members matters: path is initialised from dir and content, and files is
    // destroyed before dir.
    TempDir dir;
    FileTable files;
    const std::string content = pattern(10000);
    const std::string path = dir.write("data.bin", content);
};

TEST_F(FileTableTest, OpenFillsTheRecord) {
    OFSTRUCT of{};
    // A nonzero start value makes the zero check below prove that a successful open clears the
    // field.
    of.nErrCode = 99;
    HFILE f = files.open(path.c_str(), &of, OF_READ, task_a);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_GE(f, FileTable::first_handle);
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(of.nErrCode, 0u);
    EXPECT_EQ(std::string(of.szPathName),
              std::filesystem::absolute(path).lexically_normal().string());
    EXPECT_EQ(files.open_count(), 1u);
}

TEST_F(FileTableTest, OpenFailuresGiveDosErrors) {
    struct Case {
        std::string path;
        UINT error;
    } cases[] = {
        {dir.file("missing.pcx"), FileTable::error_file_not_found},
        {dir.file("no/such/dir/x.pcx"), FileTable::error_path_not_found},
        {dir.path(), FileTable::error_access_denied},  // a directory
        {"", FileTable::error_file_not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OFSTRUCT of{};
        EXPECT_EQ(files.open(c.path.c_str(), &of, OF_READ, task_a), HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, c.error);
    }
    OFSTRUCT of{};
    EXPECT_EQ(files.open(nullptr, &of, OF_READ, task_a), HFILE_ERROR);
    // Covers the loop as well: no failed open may keep a handle.
    EXPECT_EQ(files.open_count(), 0u);
}

TEST_F(FileTableTest, BlockReadsEndWithAShortReadThenZero) {
    HFILE f = open_read(path);
    std::vector<char> buffer(4000);
    std::string got;
    std::vector<UINT> counts;
    for (int i = 0; i < 4; ++i) {
        UINT n = files.read(f, buffer.data(), 4000);
        counts.push_back(n);
        if (n != read_error) got.append(buffer.data(), n);
    }
    // 10000 bytes split into 4000, 4000 and the remaining 2000; the fourth read starts at the end.
    EXPECT_EQ(counts, (std::vector<UINT>{4000, 4000, 2000, 0}));
    EXPECT_EQ(got, content);
}

TEST_F(FileTableTest, ByteByByteEqualsBlockReadAndIsBuffered) {
    HFILE f = open_read(path);
    std::string got;
    char c;
    while (files.read(f, &c, 1) == 1) got.push_back(c);
    EXPECT_EQ(got, content);
    // One host read per buffer, plus the one that finds the end.
    EXPECT_LE(files.host_reads(), content.size() / FileTable::buffer_size + 2);
}

TEST_F(FileTableTest, MixedReadSizesSeeEveryByteOnce) {
    HFILE f = open_read(path);
    std::string got;
    std::vector<char> buffer(65535);
    const UINT sizes[] = {1, 3, 4095, 1, 5000, 17, 128, 4096, 9};
    // The limit on i ends the loop if reads keep returning 0. The first seven sizes add up to
    // 9245, so the eighth read, of 4096, gets the last 755 bytes.
    for (size_t i = 0; got.size() < content.size() && i < 100; ++i) {
        UINT n = files.read(f, buffer.data(), sizes[i % std::size(sizes)]);
        ASSERT_NE(n, read_error);
        got.append(buffer.data(), n);
    }
    EXPECT_EQ(got, content);
}

TEST_F(FileTableTest, EmptyFileReadsNothing) {
    HFILE f = open_read(dir.write("empty", ""));
    char c;
    EXPECT_EQ(files.read(f, &c, 1), 0u);
    EXPECT_EQ(files.read(f, &c, 1), 0u);
}

TEST_F(FileTableTest, InvalidHandlesFail) {
    HFILE f = open_read(path);
    ASSERT_EQ(files.close(f), 0);
    char c;
    // f is closed by now, and nothing is opened in between, since a new open could be given the
    // same number.
    for (HFILE bad : {HFILE(0), HFILE(4), HFILE(-1), HFILE(99), HFILE(0x7FFF), f}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(files.read(bad, &c, 1), read_error);
        EXPECT_EQ(files.write(bad, &c, 1), read_error);
        EXPECT_EQ(files.seek(bad, 0, 0), HFILE_ERROR);
        EXPECT_EQ(files.close(bad), HFILE_ERROR);
    }
}

TEST_F(FileTableTest, BadReadArguments) {
    HFILE f = open_read(path);
    char c;
    EXPECT_EQ(files.read(f, &c, 0), 0u);
    EXPECT_EQ(files.read(f, nullptr, 10), read_error);
    EXPECT_EQ(files.write(f, "x", 1), read_error);  // opened for reading only
    // Getting the first byte here shows that the three calls above did not move the position.
    EXPECT_EQ(files.read(f, &c, 1), 1u);
    EXPECT_EQ(c, content[0]);
}

TEST_F(FileTableTest, HandlesAreTheLowestFreeNumbers) {
    HFILE a = open_read(path);
    HFILE b = open_read(path);
    EXPECT_EQ(a, FileTable::first_handle);
    EXPECT_EQ(b, FileTable::first_handle + 1);
    // b stays open, so the free number lies below one in use.
    files.close(a);
    EXPECT_EQ(open_read(path), a);
}

TEST_F(FileTableTest, ExistTestLeavesNothingOpen) {
    OFSTRUCT of{};
    // Success here is not an open handle, as the count below shows, so there is nothing to close.
    EXPECT_NE(files.open(path.c_str(), &of, OF_EXIST, task_a), HFILE_ERROR);
    EXPECT_EQ(files.open_count(), 0u);
    EXPECT_EQ(files.open(dir.file("missing").c_str(), &of, OF_EXIST, task_a), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, FileTable::error_file_not_found);
}

TEST_F(FileTableTest, ReopenTakesThePathFromTheRecord) {
    OFSTRUCT of{};
    HFILE first = files.open(path.c_str(), &of, OF_READ, task_a);
    files.close(first);
    // With a null path, the name comes from szPathName, so the record of the first open must be
    // kept.
    HFILE again = files.open(nullptr, &of, OF_READ | OF_REOPEN, task_a);
    ASSERT_NE(again, HFILE_ERROR);
    char c;
    EXPECT_EQ(files.read(again, &c, 1), 1u);
}

TEST_F(FileTableTest, CloseAllOfTaskLeavesOthers) {
    HFILE a1 = open_read(path, task_a);
    HFILE a2 = open_read(path, task_a);
    HFILE b = open_read(path, task_b);
    files.close_all_of(task_a);
    EXPECT_EQ(files.open_count(), 1u);
    char c;
    EXPECT_EQ(files.read(a1, &c, 1), read_error);
    EXPECT_EQ(files.read(a2, &c, 1), read_error);
    EXPECT_EQ(files.read(b, &c, 1), 1u);
}

TEST_F(FileTableTest, SeekMovesTheReadPosition) {
    HFILE f = open_read(path);
    char buffer[100];
    ASSERT_EQ(files.read(f, buffer, 50), 50u);  // fills the buffer

    // The position reported is the caller's 50, however far the table has read ahead.
    EXPECT_EQ(files.seek(f, 0, 1), 50);
    EXPECT_EQ(files.seek(f, 5, 0), 5);  // back inside what is buffered
    ASSERT_EQ(files.read(f, buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), content.substr(5, 10));

    EXPECT_EQ(files.seek(f, 0, 2), LONG(content.size()));
    EXPECT_EQ(files.read(f, buffer, 10), 0u);
    // The offset counts from the end, giving 9990, so a request for 100 bytes returns 10.
    EXPECT_EQ(files.seek(f, -10, 2), LONG(content.size() - 10));
    ASSERT_EQ(files.read(f, buffer, 100), 10u);
    EXPECT_EQ(std::string(buffer, 10), content.substr(content.size() - 10));

    EXPECT_EQ(files.seek(f, 8000, 0), 8000);  // beyond the buffer
    ASSERT_EQ(files.read(f, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), content.substr(8000, 3));

    EXPECT_EQ(files.seek(f, -1, 0), HFILE_ERROR);
    EXPECT_EQ(files.seek(f, 0, 3), HFILE_ERROR);
    // 8000 plus the 3 bytes read.
    EXPECT_EQ(files.seek(f, 0, 1), 8003);  // failed seeks leave the position
}

TEST_F(FileTableTest, CreateWriteAndReadBack) {
    OFSTRUCT of{};
    std::string out = dir.file("out.txt");
    HFILE f = files.open(out.c_str(), &of, OF_CREATE | OF_READWRITE, task_a);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(files.write(f, "hello world", 11), 11u);
    EXPECT_EQ(files.seek(f, 0, 0), 0);
    char buffer[32];
    ASSERT_EQ(files.read(f, buffer, sizeof buffer), 11u);
    EXPECT_EQ(std::string(buffer, 11), "hello world");

    // Writing over what was read must not leave stale bytes in the read buffer.
    files.seek(f, 6, 0);
    // Replaces bytes 6 to 10, so the length stays 11.
    files.write(f, "there", 5);
    files.seek(f, 0, 0);
    ASSERT_EQ(files.read(f, buffer, sizeof buffer), 11u);
    EXPECT_EQ(std::string(buffer, 11), "hello there");

    // Writing nothing cuts the file where it stands.
    files.seek(f, 5, 0);
    EXPECT_EQ(files.write(f, "", 0), 0u);
    // The size is checked before close, so the cut must already have reached the host file.
    EXPECT_EQ(std::filesystem::file_size(out), 5u);

    EXPECT_EQ(files.close(f), 0);
}

TEST_F(FileTableTest, WriteOnlyFileCannotBeRead) {
    OFSTRUCT of{};
    HFILE f = files.open(path.c_str(), &of, OF_WRITE, task_a);
    ASSERT_NE(f, HFILE_ERROR);
    char c;
    EXPECT_EQ(files.read(f, &c, 1), read_error);
    EXPECT_EQ(std::filesystem::file_size(path), content.size());  // not truncated
}

TEST_F(FileTableTest, TooManyOpenFiles) {
    for (size_t i = 0; i < FileTable::max_open; ++i) ASSERT_NE(open_read(path), HFILE_ERROR) << i;
    OFSTRUCT of{};
    EXPECT_EQ(files.open(path.c_str(), &of, OF_READ, task_a), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, FileTable::error_too_many_open);
    // Frees a number in the middle of a full table; the next open must find exactly that one.
    files.close(FileTable::first_handle + 7);
    EXPECT_EQ(open_read(path), FileTable::first_handle + 7);
}

TEST_F(FileTableTest, ParseAndDelete) {
    OFSTRUCT of{};
    // Parsing returns 0 and fills in the path without opening anything, so 0 is not a failure
    // here.
    EXPECT_EQ(files.open(path.c_str(), &of, OF_PARSE, task_a), 0);
    EXPECT_EQ(files.open_count(), 0u);
    EXPECT_NE(std::strstr(of.szPathName, "data.bin"), nullptr);
    EXPECT_NE(files.open(path.c_str(), &of, OF_DELETE, task_a), HFILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(files.open(path.c_str(), &of, OF_DELETE, task_a), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, FileTable::error_file_not_found);
}

}  // namespace
}  // namespace w16
