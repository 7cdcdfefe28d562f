#pragma once
// Ogg Vorbis files, decoded inside the reader by tremor (integer arithmetic) fed from
// the reader's File; positions are sample frames.
#include <memory>
#include <string>

#include "audio/pipeline/AudioFormat.h"
#include "audio/pipeline/AudioReader.h"
#include "audio/containers/VorbisSetupCheck.h"
#include "base/File.h"

struct OggVorbis_File;
struct vorbis_info;

namespace audio {

class FileReaderVorbis : public FrameCountedReader {
public:
    explicit FileReaderVorbis(const std::u16string& path);
    ~FileReaderVorbis() override;

    bool is_open() override;
    bool at_end() override;
    int get_channels() override;
    int get_sample_rate() override;
    int get_bitrate() override;
    int get_length() override;
    int get_position() override;
    void seek(int position) override;
    void read(AudioBlock& out, int frames) override;

    // The part of the file the decoder is given (see find_vorbis_links).
    struct View {
        skinner::File* file = nullptr;
        uint32_t begin = 0;
        uint32_t end = 0;
    };

private:
    bool decoder_sees(const VorbisLinks& links);
    int landed_position();

    skinner::File file_;
    View view_;
    std::unique_ptr<OggVorbis_File> vf_;
    vorbis_info* info_ = nullptr;
    int bitrate_ = 0;
    // Where the last seek landed plus the frames handed out since. The library's own count
    // follows the pages' granule positions, which a damaged stream may set behind or ahead of
    // the frames its packets decode to.
    int position_ = 0;
    // Read errors in a row; the stream counts as ended when they persist.
    int failed_reads_ = 0;
    bool ended_ = false;
    NodeLock lock_;
};

class AudioFormatVorbis : public AudioFormat {
public:
    AudioFormatVorbis(std::unique_ptr<FileReaderVorbis> reader, const std::u16string& path);
};

}  // namespace audio
