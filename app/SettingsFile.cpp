#include "app/SettingsFile.h"

#include <cstdio>
#include <utility>

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "base/TextFile.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Unicode.h"

namespace app {

namespace {

bool is_storable(const std::u16string& value) {
    return !value.empty() && value != u" " && value.find_first_of(u"\r\n") == std::u16string::npos;
}

}  // namespace

SettingsFile::SettingsFile(std::u16string path) : path_(std::move(path)) {}

SettingsFile::~SettingsFile() {
    flush();
    reader_.reset();
}

std::u16string SettingsFile::read(const std::u16string& key, const std::u16string& default_value) {
    end_writing();
    if (!reader_) {
        reader_ = std::make_unique<skinner::PropertyMap>(path_);
    }
    return reader_->get(key, default_value);
}

void SettingsFile::write(const std::u16string& key, const std::u16string& value) {
    if (!is_storable(value)) {
        return;
    }
    reader_.reset();
    pending_ = true;
    lines_ += key + u" " + value + u"\n";
}

void SettingsFile::flush() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    const std::string bytes = skinner::utf16_file_bytes(lines_);
    std::unique_ptr<skinner::File> file = skinner::File::replacing(path_);
    const bool written = file->write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size() && file->commit();
    if (!written && !failure_told_) {
        // Once in the log and once where the user sees it: the next start will not find them.
        failure_told_ = true;
        skinner::Log::instance() << u"ERROR: SettingsFile could not write {" << path_ << u"}\n";
        const std::u16string device = skinner::expand_path(path_);
        std::string host;
        if (!platform::host_path_of(device, host)) host = platform::utf8_from_utf16(device);
        std::fprintf(stderr, "Vantrel: the settings could not be written to %s\n", host.c_str());
    }
}

// A read after a write finds what was written; a write after the read starts the file anew.
void SettingsFile::end_writing() {
    flush();
    lines_.clear();
}

}  // namespace app
