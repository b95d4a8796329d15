// Files written for the user (snapshots, text captures). Each is written under a
// temporary name beside its target and renamed over it only once complete and on disk,
// so a write that fails (a full disk, a size limit) leaves what stood at the path as
// it was.
#pragma once

#include <cstdio>
#include <string>

namespace w16 {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // an output not committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Refuses a target that exists and is not a regular file (a device, a folder, a fifo,
    // a socket) before anything is written. A symbolic link is refused too: replacing
    // the link would surprise, and writing through it would let whoever made the link
    // choose the file that gets overwritten. False with error "PATH: why".
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() { return stream_; }
    // Flushes, syncs and renames into place; false with error when any of it fails.
    bool commit(std::string& error);

private:
    void discard();

    std::string path_;
    std::string temp_;
    std::FILE* stream_ = nullptr;
};

// Whether path may be written: true when nothing stands there or a regular file does;
// otherwise false with error "PATH: why" (see OutputFile::open).
bool output_path_writable(const std::string& path, std::string& error);

// The whole of data as the file at path, by way of an OutputFile.
bool write_output_file(const std::string& path, const std::string& data, std::string& error);

// The whole of a regular file a script names, of at most max_bytes; false with error
// "PATH: why" for anything else (a device or fifo would never end, or would block).
bool read_input_file(const std::string& path, size_t max_bytes, std::string& data,
                     std::string& error);

}  // namespace w16
