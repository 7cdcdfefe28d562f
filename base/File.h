#pragma once
// Byte streams and the file object over the platform's file calls. Every file the
// program reads or writes goes through File, which expands path macros before opening.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace skinner {

class InputStream {
public:
    // The bytes read; 0 at the end or on failure.
    virtual uint32_t read(void* buffer, uint32_t n) = 0;
    // Moves by n (negative: back); the distance moved as an unsigned number.
    virtual uint32_t skip(int32_t n) = 0;
    virtual bool is_open() const = 0;
    virtual uint32_t size() const = 0;
    virtual bool seek(uint32_t position) = 0;
    virtual uint32_t position() const = 0;
    virtual ~InputStream() = default;
};

class OutputStream {
public:
    // The bytes written; 0 on failure.
    virtual uint32_t write(const void* data, uint32_t n) = 0;
    virtual bool is_open() const = 0;
    virtual uint32_t size() const = 0;
    virtual bool seek(uint32_t position) = 0;
    virtual uint32_t position() const = 0;

protected:
    ~OutputStream() = default;
};

// One platform file handle behind both streams (one file pointer). A file that cannot be
// opened is a closed File on which everything returns 0 or false.
class File : public InputStream, public OutputStream {
public:
    // Open modes.
    static constexpr int read_existing = 0;   // GENERIC_READ, OPEN_EXISTING
    static constexpr int create_always = 1;   // GENERIC_WRITE, CREATE_ALWAYS (creates or truncates)
    static constexpr int append = 2;          // GENERIC_WRITE, OPEN_ALWAYS, pointer at the end
    static constexpr int read_write = 3;      // GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS (any other value)
    static constexpr int create_new = 4;      // GENERIC_WRITE, CREATE_NEW (a new file only: closed where a name is)

    // The path is expanded (macros, '/' to '\') before opening.
    File(const std::u16string& path, int open_mode);
    // A new file for writing that is to replace the file `path` names (through its symbolic
    // links) whole: it lies beside that file until commit() puts it in place, and a File closed
    // before that is removed, leaving the file as it was. Closed when the device would not
    // replace the file (a folder, a special or a read-only file). The path is expanded.
    static std::unique_ptr<File> replacing(const std::u16string& path);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    uint32_t read(void* buffer, uint32_t n) override;
    uint32_t write(const void* data, uint32_t n) override;
    uint32_t skip(int32_t n) override;
    bool is_open() const override;
    uint32_t size() const override;
    bool seek(uint32_t position) override;
    uint32_t position() const override;
    bool flush();
    // A file of replacing(): its bytes on the disk, then in place of the file it replaces; false
    // when that failed (the new bytes are then gone and the old file stays).
    bool commit();

private:
    explicit File(HANDLE handle) : handle_(handle) {}

    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace skinner
