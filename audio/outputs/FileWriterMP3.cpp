/*
 * Writes coded bytes to a target file, either appending to the existing file or filling a partial
 * file that finish commits over the target. on_data collects bytes in a fixed buffer and writes
 * them out when the next block would overflow it; finish writes the rest and commits, and
 * overwrite_start patches the first bytes before that. A failed open or write leaves the writer
 * not ok, after which on_data drops blocks and finish reports failure.
 */
#include "audio/outputs/FileWriterMP3.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Files.h"

namespace audio {

void FileWriterMP3::remove_partial_files(const std::u16string& folder) {
    for (const std::u16string& path : platform::remove_partial_files(skinner::expand_path(folder).c_str())) {
        skinner::Log::instance() << u"FileWriterMP3 removed partial file {" << path << u"} result=" << true << u"\n";
    }
}

FileWriterMP3::FileWriterMP3(const std::u16string& path, bool append) : append_(append), path_(path) {
    if (!append_) {
        open_partial_file();
        return;
    }
    file_ = std::make_unique<skinner::File>(path_, skinner::File::read_write);
    // An appending writer counts the file's existing bytes in total_size_, so get_size reports the
    // whole file.
    if (file_->is_open()) {
        file_->seek(file_->size());
        total_size_ = file_->position();
    }
}

void FileWriterMP3::open_partial_file() {
    file_ = skinner::File::replacing(path_);
    if (!file_->is_open()) {
        skinner::Log::instance() << u"FileWriterMP3 cannot replace error=" << static_cast<int>(GetLastError()) << u" {"
                                 << path_ << u"}\n";
    }
}

FileWriterMP3::~FileWriterMP3() {
    NodeGuard guard(node_lock());
    // Only an appending writer writes here; a new file's buffer goes with its partial file.
    if (append_ && !finished_ && is_ok() && buffered_ != 0) {
        write_buffered("FileWriterMP3::~FileWriterMP3 error=");
    }
    // A partial file still open was never put in place: closing it removes it.
    file_.reset();
}

bool FileWriterMP3::write_buffered(const char* place) {
    uint32_t written = file_->write(buffer_, buffered_);
    if (written != buffered_) {
        skinner::Log::instance() << place << static_cast<int>(GetLastError()) << "\n";
        ok_ = false;
        return false;
    }
    buffered_ = 0;
    return true;
}

// The bytes on the disk before the name moves: a crash then finds the old file or the new
// one, never a part of it.
bool FileWriterMP3::put_in_place() {
    finished_ = true;
    // An appending writer's bytes are already in the target, finish having written the buffer.
    if (append_) {
        return ok_;
    }
    const bool placed = file_->commit();
    if (!placed) {
        skinner::Log::instance() << u"FileWriterMP3::finish error=" << static_cast<int>(GetLastError()) << u" {" << path_
                                 << u"}\n";
        ok_ = false;
    }
    file_.reset();
    return placed;
}

void FileWriterMP3::on_data(const AudioBlock& block) {
    NodeGuard guard(node_lock());
    if (!is_ok()) {
        return;
    }
    const uint32_t length = block.length();
    total_size_ += length;
    // Example: with 16000 bytes buffered, a 1000-byte block first writes the 16000; a block over
    // 16384 bytes is then written straight after them, so the file keeps the order received.
    if (buffered_ + length > kBufferSize) {
        if (!write_buffered("FileWriterMP3::on_data1 error=")) {
            return;
        }
    }
    if (length <= kBufferSize) {
        std::memcpy(buffer_ + buffered_, block.const_data(), length);
        buffered_ += length;
        return;
    }
    if (file_->write(block.const_data(), length) != length) {
        skinner::Log::instance() << "FileWriterMP3::on_data2 error=" << static_cast<int>(GetLastError()) << "\n";
        ok_ = false;
    }
}

bool FileWriterMP3::is_ok() {
    NodeGuard guard(node_lock());
    return ok_ && (finished_ || (file_ && file_->is_open()));
}

int FileWriterMP3::get_size() {
    NodeGuard guard(node_lock());
    return static_cast<int>(std::min<int64_t>(total_size_, std::numeric_limits<int>::max()));
}

bool FileWriterMP3::finish() {
    NodeGuard guard(node_lock());
    // Once finished, further calls return the same result without writing again.
    if (finished_ || !is_ok()) {
        return is_ok();
    }
    if (buffered_ != 0 && !write_buffered("FileWriterMP3::finish error=")) {
        return false;
    }
    // A new file with no bytes is no file: nothing replaces the target.
    if (!append_ && total_size_ == 0) {
        finished_ = true;
        ok_ = false;
        return false;
    }
    return put_in_place();
}

bool FileWriterMP3::overwrite_start(std::span<const uint8_t> bytes) {
    NodeGuard guard(node_lock());
    if (append_ || finished_ || !is_ok() || bytes.size() > static_cast<uint64_t>(total_size_)) {
        return false;
    }
    // The bytes before the buffered ones are in the file already.
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    // Example: 20000 bytes received with 3000 buffered leaves 17000 in the file, so a 417-byte
    // frame goes there whole; with all 300 received bytes still buffered, a 200-byte frame goes
    // only into the buffer.
    const uint32_t in_file = std::min(count, static_cast<uint32_t>(total_size_ - buffered_));
    if (in_file != 0) {
        const uint32_t end = file_->position();
        // The write position returns to the end so later writes still append.
        if (!file_->seek(0) || file_->write(bytes.data(), in_file) != in_file || !file_->seek(end)) {
            skinner::Log::instance() << "FileWriterMP3::overwrite_start error=" << static_cast<int>(GetLastError()) << "\n";
            ok_ = false;
            return false;
        }
    }
    // When count exceeds in_file, in_file is every byte in the file and buffer_ starts at that
    // offset, so the rest belongs at buffer_[0].
    std::memcpy(buffer_, bytes.data() + in_file, count - in_file);
    return true;
}

void FileWriterMP3::abandon() {
    NodeGuard guard(node_lock());
    // A finished writer keeps its result.
    if (!finished_) {
        ok_ = false;
    }
}

}  // namespace audio
