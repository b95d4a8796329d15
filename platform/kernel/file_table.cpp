/*
 * Keeps a table of open files over host descriptors, where a handle is the index of a slot plus
 * first_handle. Opening fills the lowest free slot, find turns a handle back into its entry, and
 * closing empties the slot for reuse. Each entry carries its own position, so reads and writes
 * name their offset to the host and a seek only changes a number. Small reads go through a buffer
 * per entry, which a write through that entry discards.
 */
#include "kernel/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace w16 {

namespace {

// HFILE_ERROR in the unsigned type that read and write return, so that a failure differs from 0,
// the end of the file.
constexpr UINT read_error = UINT(HFILE_ERROR);

// Sole owner of a descriptor. Copying is deleted because two owners would close the same number
// twice, and the second close could hit a file opened since.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The path matters for ENOENT alone: for data/x.txt the answer is file not found if data is a
// directory, path not found if it is not. A bare name has no parent and counts as file not found.
UINT dos_error_for(int err, const std::string& path) {
    switch (err) {
    case ENOENT: {
        // DOS tells a missing file from a missing directory.
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        struct stat st;
        if (parent.empty() || (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return FileTable::error_file_not_found;
        return FileTable::error_path_not_found;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileTable::error_path_not_found;
    case EMFILE:
    case ENFILE:
        return FileTable::error_too_many_open;
    default:
        return FileTable::error_access_denied;
    }
}

void store_path(OFSTRUCT& of, const std::string& path) {
    std::error_code ec;
    std::string shown = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A full path that leaves no room for the terminator gives way to the path as it was passed,
    // which is cut if it is too long as well.
    if (ec || shown.size() >= sizeof of.szPathName) shown = path;
    size_t n = std::min(shown.size(), sizeof of.szPathName - 1);
    std::memcpy(of.szPathName, shown.data(), n);
    of.szPathName[n] = '\0';
}

// Kept out of line: inlined into read, the sanitizer build's g++ warns of an overflow
// that cannot happen (n never exceeds what the caller's buffer holds).
[[gnu::noinline]] ssize_t retry_pread(int fd, void* buffer, size_t n, off_t at) {
    ssize_t r;
    do r = ::pread(fd, buffer, n, at);
    while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

struct FileTable::File {
    File(int fd, HTASK owner_task, bool can_read, bool can_write)
        : fd(fd), owner(owner_task), readable(can_read), writable(can_write) {}

    FileDescriptor fd;
    HTASK owner;
    bool readable;
    bool writable;
    int64_t pos = 0;
    // The buffer holds the file's bytes [buffer_start, buffer_start + buffer_length).
    std::unique_ptr<uint8_t[]> buffer;
    int64_t buffer_start = 0;
    // Zero means nothing is buffered: no position then lies in the range, whatever buffer_start
    // says.
    size_t buffer_length = 0;
};

FileTable::FileTable() = default;
FileTable::~FileTable() = default;

FileTable::File* FileTable::find(HFILE file) {
    // Tested before the subtraction, since a negative difference would become a huge size_t.
    if (file < first_handle) return nullptr;
    size_t index = size_t(file - first_handle);
    return index < files_.size() ? files_[index].get() : nullptr;
}

HFILE FileTable::open(const char* path, OFSTRUCT* of, UINT style, HTASK owner) {
    OFSTRUCT scratch{};
    if (!of) of = &scratch;
    // A copy, because store_path later writes over szPathName, which with OF_REOPEN is where the
    // name comes from.
    std::string name;
    if (style & OF_REOPEN)
        name.assign(of->szPathName, strnlen(of->szPathName, sizeof of->szPathName));
    else if (path)
        name = path;
    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 1;
    of->nErrCode = 0;
    auto fail = [of](UINT code) {
        of->nErrCode = code;
        return HFILE_ERROR;
    };
    if (name.empty()) return fail(error_file_not_found);

    if (style & OF_PARSE) {
        store_path(*of, name);
        return 0;
    }
    if (style & OF_DELETE) {
        if (::unlink(name.c_str()) != 0) return fail(dos_error_for(errno, name));
        store_path(*of, name);
        return 1;
    }

    // With no gap in the table, index ends at files_.size() and the slot is appended further down,
    // once the open has succeeded.
    size_t index = 0;
    while (index < files_.size() && files_[index]) ++index;
    if (index == max_open) return fail(error_too_many_open);

    bool create = (style & OF_CREATE) != 0;
    // The low two bits hold the access mode. A created file is opened for reading too unless
    // OF_WRITE was asked for, so OF_CREATE with OF_READ gives a handle that can also write.
    UINT access = style & 3;
    int flags = O_RDONLY;
    if (access == OF_READWRITE || (create && access != OF_WRITE))
        flags = O_RDWR;
    else if (access == OF_WRITE)
        flags = O_WRONLY;
    if (create) flags |= O_CREAT | O_TRUNC;
    // Non-blocking only so that opening a FIFO cannot hang; it is refused just below.
    int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return fail(dos_error_for(errno, name));
    // From here file owns fd, so each early return below closes it.
    auto file = std::make_unique<File>(fd, owner, (flags & O_ACCMODE) != O_WRONLY,
                                       (flags & O_ACCMODE) != O_RDONLY);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(error_access_denied);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    store_path(*of, name);

    HFILE handle = HFILE(first_handle + index);
    if (style & OF_EXIST) return handle;  // closed again as file goes out of scope
    if (index == files_.size()) files_.emplace_back();
    files_[index] = std::move(file);
    return handle;
}

UINT FileTable::read(HFILE handle, void* buffer, UINT bytes) {
    File* f = find(handle);
    if (!f || !f->readable) return read_error;
    if (bytes == 0) return 0;
    if (!buffer) return read_error;
    auto out = static_cast<uint8_t*>(buffer);
    size_t done = 0;

    // Copies what the buffer holds at pos, or nothing if pos lies outside it, so seek need not
    // touch the buffer. Example: with bytes 100 to 149 buffered and pos at 140, a read of 30 takes
    // 10 here, and the loop fetches the other 20 from 150.
    auto from_buffer = [&] {
        if (f->pos < f->buffer_start || f->pos >= f->buffer_start + int64_t(f->buffer_length))
            return;
        size_t offset = size_t(f->pos - f->buffer_start);
        size_t n = std::min<size_t>(bytes - done, f->buffer_length - offset);
        std::memcpy(out + done, f->buffer.get() + offset, n);
        done += n;
        f->pos += int64_t(n);
    };

    from_buffer();
    while (done < bytes) {
        size_t want = bytes - done;
        ssize_t r;
        ++host_reads_;
        // A request of at least buffer_size goes straight to the caller's memory and leaves the
        // buffer valid for its old range. A smaller one refills the buffer from pos, so
        // from_buffer then advances by at least one byte and the loop ends.
        if (want >= buffer_size) {
            r = retry_pread(f->fd.get(), out + done, want, f->pos);
            if (r > 0) {
                done += size_t(r);
                f->pos += r;
            }
        } else {
            if (!f->buffer) f->buffer = std::make_unique<uint8_t[]>(buffer_size);
            r = retry_pread(f->fd.get(), f->buffer.get(), buffer_size, f->pos);
            if (r > 0) {
                f->buffer_start = f->pos;
                f->buffer_length = size_t(r);
                from_buffer();
            }
        }
        // Bytes already delivered win over the error: the caller gets a short count, and pos
        // stands just after them.
        if (r < 0) return done > 0 ? UINT(done) : read_error;
        if (r == 0) break;
    }
    return UINT(done);
}

UINT FileTable::write(HFILE handle, const void* buffer, UINT bytes) {
    File* f = find(handle);
    if (!f || !f->writable) return read_error;
    // The buffered bytes may be about to change in the file, so the next read must fetch them
    // again.
    f->buffer_length = 0;
    // Writing zero bytes sets the file's length to the current position, cutting or extending it,
    // as DOS does.
    if (bytes == 0) return ::ftruncate(f->fd.get(), f->pos) == 0 ? 0 : read_error;
    if (!buffer) return read_error;
    auto in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < bytes) {
        ssize_t r = ::pwrite(f->fd.get(), in + done, bytes - done, f->pos);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return done > 0 ? UINT(done) : read_error;
        done += size_t(r);
        f->pos += r;
    }
    return UINT(done);
}

LONG FileTable::seek(HFILE handle, LONG offset, int origin) {
    File* f = find(handle);
    if (!f) return HFILE_ERROR;
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = f->pos; break;
    case 2: {
        struct stat st;
        if (::fstat(f->fd.get(), &st) != 0) return HFILE_ERROR;
        base = st.st_size;
        break;
    }
    default: return HFILE_ERROR;
    }
    // Summed in 64 bits, so the range check sees the true target. With a file of 1000 bytes,
    // origin 2 and offset -100 give 900. A target beyond the end is accepted; a refused one leaves
    // pos as it was.
    int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return HFILE_ERROR;
    f->pos = target;
    return LONG(target);
}

HFILE FileTable::close(HFILE handle) {
    if (!find(handle)) return HFILE_ERROR;
    // Destroying the entry closes its descriptor. The slot stays in the vector, because erasing it
    // would shift the handles after it.
    files_[size_t(handle - first_handle)].reset();
    return 0;
}

void FileTable::close_all_of(HTASK owner) {
    for (auto& f : files_)
        if (f && f->owner == owner) f.reset();
}

size_t FileTable::open_count() const {
    // Counts occupied slots, since files_ keeps the empty ones.
    return size_t(std::count_if(files_.begin(), files_.end(), [](const auto& f) { return f != nullptr; }));
}

}  // namespace w16
