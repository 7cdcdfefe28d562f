/*
 * Holds an opened file's reader and its title. The decoded variant links the reader into its
 * decode node when it is built, so get_source returns the node's PCM end. That variant also passes
 * reset and held-frame queries on to the node.
 */
#include "audio/pipeline/AudioFormat.h"

namespace audio {

namespace {

// Everything after the last slash or backslash; the whole path when there is neither.
std::u16string last_component(const std::u16string& path) {
    size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

}  // namespace

AudioFormat::AudioFormat(std::unique_ptr<FileReader> reader, const std::u16string& path, std::u16string name)
    : name_(std::move(name)), reader_(std::move(reader)), title_(last_component(path)) {}

AudioFormat::~AudioFormat() {
    title_.clear();
    reader_.reset();
}

DataSource* AudioFormat::get_source() { return reader_.get(); }

AudioReader* AudioFormat::get_reader() { return reader_.get(); }

std::u16string AudioFormat::get_name() const { return name_; }

std::u16string AudioFormat::get_title() const { return title_; }

// The plain format has no decode node, so there is no state to drop and no frames are held.
void AudioFormat::reset() {}

int AudioFormat::get_held_frames() { return 0; }

AudioFormatDecoded::AudioFormatDecoded(std::unique_ptr<FileReader> reader, std::unique_ptr<ConverterNode> decoder,
                                       const std::u16string& path, std::u16string name)
    : AudioFormat(std::move(reader), path, std::move(name)), decoder_(std::move(decoder)) {
    // Linking needs both nodes; get_source still returns the decoder pointer, which is null if
    // none was given.
    if (this->reader() != nullptr && decoder_ != nullptr) {
        this->reader()->connect(decoder_.get());
    }
}

AudioFormatDecoded::~AudioFormatDecoded() {
    decoder_.reset();
}

DataSource* AudioFormatDecoded::get_source() { return decoder_.get(); }

void AudioFormatDecoded::reset() {
    if (decoder_ != nullptr) {
        decoder_->reset();
    }
}

int AudioFormatDecoded::get_held_frames() { return decoder_ != nullptr ? decoder_->held_frames() : 0; }

}  // namespace audio
