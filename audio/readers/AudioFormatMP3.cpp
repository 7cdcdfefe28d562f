/*
 * Builds the MP3 format on a new MP3 decode node. The title derived from the path is replaced by
 * the ID3v1 title whenever that title is not empty.
 */
#include "audio/readers/AudioFormatMP3.h"

#include "audio/containers/Id3v1Tag.h"

namespace audio {

AudioFormatMP3::AudioFormatMP3(std::unique_ptr<FileReaderMP3> reader, const std::u16string& path)
    : AudioFormatDecoded(std::move(reader), std::make_unique<DecoderMP3>(), path, u"mp3") {
    Id3v1Tag tag = read_id3v1_tag(path);
    if (!tag.title.empty()) {
        set_title(tag.title);
    }
}

}  // namespace audio
