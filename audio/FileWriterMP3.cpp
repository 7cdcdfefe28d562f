/*
 * Writes an encoded MP3 stream to a file, either appended to an existing file or into a randomly
 * named partial file beside the target that replaces the target only when finish succeeds. on_data
 * collects incoming bytes in buffer_ and writes them when it fills, while total_size_ counts every
 * byte received; overwrite_start can rewrite the first bytes afterwards, partly on disk and partly
 * in the buffer. ok_, finished_ and the open file together decide is_ok, and a failure clears ok_
 * for good. A partial file never moved is deleted by the destructor, and remove_partial_files
 * clears those left by runs that never got that far.
 */
#include "audio/FileWriterMP3.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "base/File.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/Path.h"
#include "platform/kernel/Core.h"

namespace audio {

namespace {

// A partial file's name: this and a few random letters, whatever the target's name.
constexpr const char16_t* partial_prefix = u".vantrel-part-";
constexpr size_t partial_letters = 6;
// Earlier versions named it after the target: the target's name and this.
constexpr const char16_t* old_partial_suffix = u".vantrel-part";

std::u16string random_letters(size_t count) {
    static constexpr char16_t letters[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread from random_device.
    thread_local std::mt19937 engine{std::random_device{}()};
    // The upper bound leaves out the terminating null, so each pick is one of the 36 characters
    // before it.
    std::uniform_int_distribution<size_t> pick(0, std::size(letters) - 2);
    std::u16string out;
    for (size_t i = 0; i < count; ++i) out += letters[pick(engine)];
    return out;
}

class PartialFiles : public skinner::FileVisitor {
public:
    bool on_file(const std::u16string& path) override {
        const bool removed = skinner::delete_file(path);
        skinner::Log::instance() << u"FileWriterMP3 removed partial file {" << path << u"} result=" << removed << u"\n";
        // Returning true goes on with the next match; a failed delete is only logged.
        return true;
    }
    bool on_directory(const std::u16string&) override { return true; }
};

}  // namespace

void FileWriterMP3::remove_partial_files(const std::u16string& folder) {
    const std::u16string expanded = skinner::expand_path(folder);
    // One mask for the current prefix-style name and one for the older suffix style.
    for (const std::u16string& mask : {std::u16string(partial_prefix) + u"*", u"*" + std::u16string(old_partial_suffix)}) {
        PartialFiles visitor;
        skinner::find_files(visitor, expanded, mask, mask, false);
    }
}

FileWriterMP3::FileWriterMP3(const std::u16string& path, bool append) : append_(append), path_(path) {
    if (!append_) {
        open_partial_file();
        return;
    }
    written_path_ = path;
    // total_size_ starts at the existing file's size, so get_size reports the whole file and not
    // only the new bytes.
    file_ = std::make_unique<skinner::File>(written_path_, skinner::File::read_write);
    if (file_->is_open()) {
        file_->seek(file_->size());
        total_size_ = file_->position();
    }
}

// Beside the file that will be replaced, so that the move stays in its folder and file system.
void FileWriterMP3::open_partial_file() {
    replaced_path_ = skinner::final_path(path_);
    // Without a resolved target no partial file is opened; file_ stays null and is_ok reports
    // false.
    if (replaced_path_.empty()) {
        skinner::Log::instance() << u"FileWriterMP3 no file to replace error=" << static_cast<int>(GetLastError())
                                 << u" {" << path_ << u"}\n";
        return;
    }
    const std::u16string folder = skinner::get_directory(replaced_path_);
    // Another name is tried only while the one drawn is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string partial = folder + partial_prefix + random_letters(partial_letters);
        file_ = skinner::File::create_new_like(partial, replaced_path_);
        if (file_->is_open()) {
            written_path_ = partial;
            return;
        }
        // Any error other than a taken name stops at once; file_ then holds an unopened File and
        // is_ok is false, as it is after 100 taken names.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return;
        }
    }
}

FileWriterMP3::~FileWriterMP3() {
    NodeGuard guard(node_lock());
    // Only an append writes out its buffer here; a new file's buffered bytes go with the partial
    // file.
    if (append_ && !finished_ && is_ok() && buffered_ != 0) {
        write_buffered("FileWriterMP3::~FileWriterMP3 error=");
    }
    // A partial file still open was never put in place.
    const bool partial = !append_ && file_ && file_->is_open();
    // The file is closed first, then removed.
    file_.reset();
    if (partial) {
        skinner::delete_file(written_path_);
    }
}

bool FileWriterMP3::write_buffered(const char* place) {
    uint32_t written = file_->write(buffer_, buffered_);
    // On a short write buffered_ is kept and ok_ cleared, so every later write and finish is
    // refused.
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
    // Set first so that is_ok still reports true once file_ is released below.
    finished_ = true;
    if (append_) {
        return ok_;
    }
    if (!file_->flush()) {
        skinner::Log::instance() << "FileWriterMP3::finish flush error=" << static_cast<int>(GetLastError()) << "\n";
        ok_ = false;
        return false;
    }
    file_.reset();  // closed before it moves
    if (!skinner::move_file_over(written_path_, replaced_path_)) {
        skinner::Log::instance() << u"FileWriterMP3::finish move error=" << static_cast<int>(GetLastError()) << u" {"
                                 << path_ << u"}\n";
        ok_ = false;
        // A failed move leaves the target as it was; only the partial copy is removed.
        skinner::delete_file(written_path_);
        return false;
    }
    return true;
}

void FileWriterMP3::on_data(const AudioBlock& block) {
    NodeGuard guard(node_lock());
    if (!is_ok()) {
        return;
    }
    const uint32_t length = block.length();
    // Counted before the write is known to succeed; after a failure ok_ is false and the count no
    // longer matters.
    total_size_ += length;
    // Example: with 100 bytes buffered, a block that would pass kBufferSize first writes out those
    // 100; a block still larger than kBufferSize then bypasses the buffer.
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
    // A second call, or one after a failure, changes nothing and only reports the state.
    if (finished_ || !is_ok()) {
        return is_ok();
    }
    if (buffered_ != 0 && !write_buffered("FileWriterMP3::finish error=")) {
        return false;
    }
    // A new file with no bytes is no file: nothing replaces the target.
    if (!append_ && total_size_ == 0) {
        // With finished_ set and ok_ cleared, is_ok is false from here on, and the destructor
        // deletes the still-open partial file.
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
    // The buffer holds the last buffered_ bytes, so the file has total_size_ - buffered_. Example:
    // 10000 received, 3000 buffered leaves 7000 on disk, and a 417-byte span goes wholly there;
    // with 300 received, all buffered, a 200-byte span goes wholly into the buffer's start.
    const uint32_t in_file = std::min(count, static_cast<uint32_t>(total_size_ - buffered_));
    if (in_file != 0) {
        const uint32_t end = file_->position();
        // The write position is returned to the end so later data follows the earlier bytes.
        if (!file_->seek(0) || file_->write(bytes.data(), in_file) != in_file || !file_->seek(end)) {
            skinner::Log::instance() << "FileWriterMP3::overwrite_start error=" << static_cast<int>(GetLastError()) << "\n";
            ok_ = false;
            return false;
        }
    }
    // The rest continues at the buffer's start, which is file offset in_file whenever the span
    // reaches past the part on disk.
    std::memcpy(buffer_, bytes.data() + in_file, count - in_file);
    return true;
}

void FileWriterMP3::abandon() {
    NodeGuard guard(node_lock());
    if (!finished_) {
        // After abandon, finish fails and the destructor removes a new file's partial copy instead
        // of putting it in place; a finished writer is left as it is.
        ok_ = false;
    }
}

}  // namespace audio
