#pragma once
// The end of the conversion chain: coded bytes in, written to the target file through a
// 16384-byte buffer. A new file is written whole or not at all: the bytes go to a partial file
// beside the file the target names (through its symbolic links, so a link stays a link), which
// is moved over that file only once finished and on the disk, so that a ringtone already under
// that name stays until its replacement is complete (skinner::File::replacing). The partial
// file's name is short and its own, so that any name the host takes can be written. Only a plain
// file that may be written is replaced, as on the device, keeping its owner, group and mode.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/pipeline/DataNodes.h"

namespace skinner {
class File;
}

namespace audio {

class FileWriterMP3 : public DataSink {
public:
    FileWriterMP3(const std::u16string& path, bool append);
    // A new file not finished leaves nothing behind and the target as it was (an early return
    // of the writer's user must not put a truncated file in place). An appending writer writes
    // what it holds.
    ~FileWriterMP3() override;

    void on_data(const AudioBlock& block) override;
    // The ok flag and the file being open.
    bool is_ok();
    int get_size();
    // Writes the buffered bytes now and puts the new file in place (flushed to the disk, then
    // moved over the target); whether everything received reached the target.
    bool finish();
    // Gives up: the partial file is deleted when the writer goes (a cancelled or failed run).
    void abandon();
    // Writes bytes over the first ones received, before finish(): what is complete only at the
    // end (the encoder's information frame). False for an appended file (its start is another's),
    // when fewer bytes were received, or when the write fails (the writer is then not ok).
    bool overwrite_start(std::span<const uint8_t> bytes);

    // Deletes the partial files that killed runs left in the folder and beside the files its
    // links name, also those of earlier versions (never one a living writer still fills).
    static void remove_partial_files(const std::u16string& folder);

private:
    static constexpr uint32_t kBufferSize = 16384;

    void open_partial_file();
    bool write_buffered(const char* place);
    bool put_in_place();

    std::unique_ptr<skinner::File> file_;
    bool ok_ = true;
    bool finished_ = false;
    int64_t total_size_ = 0;
    uint8_t buffer_[kBufferSize];
    uint32_t buffered_ = 0;
    bool append_;
    std::u16string path_;
};

}  // namespace audio
