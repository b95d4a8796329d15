// The session's open files: what OpenFile, _lread, _lwrite, _llseek and _lclose work
// on. Paths are host paths, used as they stand.
//
// - Handles are numbered as DOS numbers them: the lowest free number from 5 up (0 to 4
//   belong to the standard devices), at most max_open files at once.
// - Reads go through a buffer of buffer_size bytes per file, so that a program reading
//   one byte at a time costs one host read per block, not one per byte. Reads of a
//   block or more go straight to the host.
// - Only regular files open; a directory or device fails with DOS error 5.
// - OpenFile understands OF_READ, OF_WRITE, OF_READWRITE, OF_CREATE, OF_EXIST (open and
//   close again: a test of existence), OF_PARSE (fill the record only), OF_DELETE and
//   OF_REOPEN (the path comes from the record). Share modes are accepted and ignored.
// - On success the record's szPathName holds the absolute path when it fits, otherwise
//   the path as given, cut to fit; on failure nErrCode holds the DOS error (2 file not
//   found, 3 path not found, 4 too many open files, 5 access denied).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <w16/windows.h>

namespace w16 {

class FileTable {
public:
    static constexpr HFILE first_handle = 5;
    static constexpr size_t max_open = 250;
    // Large enough that the 4000-byte reads of a decoder cost one host read in sixteen.
    static constexpr size_t buffer_size = 65536;

    // DOS error codes left in OFSTRUCT::nErrCode.
    static constexpr UINT error_file_not_found = 2;
    static constexpr UINT error_path_not_found = 3;
    static constexpr UINT error_too_many_open = 4;
    static constexpr UINT error_access_denied = 5;

    FileTable();
    ~FileTable();
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // HFILE_ERROR on failure. of may be null.
    HFILE open(const char* path, OFSTRUCT* of, UINT style, HTASK owner);
    // Bytes read; 0 at the end of the file; (UINT)HFILE_ERROR on failure.
    UINT read(HFILE file, void* buffer, UINT bytes);
    // Bytes written; (UINT)HFILE_ERROR on failure. Writing 0 bytes cuts the file at the
    // current position, as DOS does.
    UINT write(HFILE file, const void* buffer, UINT bytes);
    // The new position; HFILE_ERROR for a bad handle, origin or resulting position.
    // Origins: 0 start, 1 current position, 2 end.
    LONG seek(HFILE file, LONG offset, int origin);
    // 0 on success, HFILE_ERROR for an invalid handle.
    HFILE close(HFILE file);
    void close_all_of(HTASK owner);
    size_t open_count() const;
    // Reads made of the host so far, for tests and diagnostics of the buffering.
    size_t host_reads() const { return host_reads_; }

private:
    struct File;

    File* find(HFILE file);

    std::vector<std::unique_ptr<File>> files_;  // index = handle - first_handle
    size_t host_reads_ = 0;
};

}  // namespace w16
