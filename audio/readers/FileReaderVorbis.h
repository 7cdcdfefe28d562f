#pragma once
// Ogg Vorbis files, decoded inside the reader by tremor (integer arithmetic) fed from
// the reader's File; positions are sample frames, counted from the first one the decoder hands
// out, whatever granule position the stream starts at.
#include <memory>
#include <optional>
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
    // The frames the first audio page's packets decode to when its granule position asks for
    // fewer (a stream whose start is trimmed), else 0.
    int64_t trimmed_first_page();
    // lead_ as the decoder gives it; none when the stream cannot be read again from its start.
    std::optional<int64_t> untimed_lead();
    int landed_position();
    // Decodes up to frames frames into bytes (room for them) and moves the position by those
    // that came; 0 when none came, and the stream counts as ended when that persists.
    int decode(uint8_t* bytes, int frames);
    // Decodes and drops frames until the position reaches target or the stream ends.
    void decode_to(int target);

    skinner::File file_;
    View view_;
    std::unique_ptr<OggVorbis_File> vf_;
    vorbis_info* info_ = nullptr;
    int bitrate_ = 0;
    // Where the last seek landed plus the frames handed out since. The library's own count
    // follows the pages' granule positions, which a damaged stream may set behind or ahead of
    // the frames its packets decode to.
    int position_ = 0;
    // Frames the decoder hands out before the first one the granule positions count, in a
    // stream whose first page trims its start: the decoder (as the format's own) trims only
    // what it still holds when it comes to that page's position. The reader's positions are
    // the library's plus these.
    int64_t lead_ = 0;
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
