/*
 * Replaces files as a whole and reads input files up to a size limit. A writer calls open(),
 * writes to stream() and ends with commit(); leaving out commit(), or failing in it, leads to
 * discard(), which removes the temporary file. temp_ is non-empty just while there is a temporary
 * file to remove, and stream_ is set just while it is open, so discard() can run in any state.
 */
#include "screen/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace w16 {

namespace {

// The words are chosen to follow "is " in the callers' messages.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

// After a successful commit both members are empty and this does nothing.
void OutputFile::discard() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

namespace {

// What stands at path: false with error when it may not be written over.
bool examine(const std::string& path, struct stat& st, bool& exists, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (path.empty() || path.back() == '/') return fail("names a folder, not a file");
    exists = ::lstat(path.c_str(), &st) == 0;
    // ENOENT is no error: a new file may be made there. A missing folder on the way gives ENOENT
    // too, so that case passes here and fails when the temporary file is made.
    if (!exists && errno != ENOENT) return fail(std::strerror(errno));
    if (exists && !S_ISREG(st.st_mode))
        return fail(std::string("is ") + kind_of(st.st_mode) + ", not a file to write");
    return true;
}

}  // namespace

bool output_path_writable(const std::string& path, std::string& error) {
    struct stat st{};
    bool exists = false;
    return examine(path, st, exists, error);
}

bool OutputFile::open(const std::string& path, std::string& error) {
    // An object used again drops an output that was not committed.
    discard();
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    struct stat st{};
    bool exists = false;
    if (!examine(path, st, exists, error)) return false;

    size_t slash = path.rfind('/');
    // Keeps its trailing slash, or is empty for the current folder. The temporary file must share
    // the target's folder, because rename() cannot cross file systems.
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name nobody can guess, made with O_EXCL: a file or link that someone else put
    // there first is never opened.
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
        // At most 100 bytes of the name, so that a name near the longest allowed still
        // leaves room for the rest.
        temp_ = dir + "." + base.substr(0, 100) + suffix + ".part";
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors would come back.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        // The name must be forgotten here: after EEXIST it belongs to a file this object did not
        // make, and discard() would remove it. errno is saved first, as later calls may change it.
        int e = errno;
        temp_.clear();
        return fail(std::strerror(e));
    }
    // A file replaced keeps its permissions: a private one stays private.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        // Without a stream nothing else owns the descriptor, so it is closed by hand before
        // discard() removes the file.
        int e = errno;
        ::close(fd);
        discard();
        return fail(std::strerror(e));
    }
    path_ = path;
    return true;
}

bool OutputFile::commit(std::string& error) {
    // Takes the error number by value, so it survives whatever discard() does to errno.
    auto fail = [&](int e) {
        error = path_ + ": " + std::strerror(e);
        discard();
        return false;
    };
    if (!stream_) return fail(EBADF);
    // ferror() may report a write that failed earlier, whose errno is lost; the 0 set here shows
    // that, and EIO is reported instead.
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) return fail(errno ? errno : EIO);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(::fileno(stream_)) != 0) return fail(errno);
    std::FILE* f = stream_;
    // Cleared before fclose(), which ends the stream even when it fails; discard() would otherwise
    // close it twice.
    stream_ = nullptr;
    if (std::fclose(f) != 0) return fail(errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) return fail(errno);
    temp_.clear();
    return true;
}

bool write_output_file(const std::string& path, const std::string& data, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    // Empty data skips the write but is still committed, giving an empty file. On a short write
    // the return destroys out, which removes the temporary file.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), out.stream()) != data.size()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return out.commit(error);
}

bool read_input_file(const std::string& path, size_t max_bytes, std::string& data,
                     std::string& error) {
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    // Not blocking on open: a fifo with no writer would hold the session.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    // Closes the descriptor on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // Asks about the open descriptor, not the path, so the checks concern the very file that is
    // read.
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(std::string("is ") + kind_of(st.st_mode));
    if (uint64_t(st.st_size) > max_bytes)
        return fail("larger than " + std::to_string(max_bytes) + " bytes");
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + size_t(n) > max_bytes)
            return fail("larger than " + std::to_string(max_bytes) + " bytes");
        out.append(buf, size_t(n));
    }
    // Handed over only when the whole file was read; after a failure the caller's data is
    // unchanged.
    data = std::move(out);
    return true;
}

}  // namespace w16
