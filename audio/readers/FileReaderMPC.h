#pragma once
// Musepack files, decoded inside the reader by libmpcdec fed from the reader's File;
// positions are sample frames handed out. One library frame is decoded at a time and handed
// out in pieces. The stream's length is held to the audio its file holds, so that the library
// is never asked to seek past it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <mpc/mpcdec.h>

#include "audio/pipeline/AudioFormat.h"
#include "audio/pipeline/AudioReader.h"
#include "base/File.h"

namespace audio {

// The file as the library reads it, through its call-backs.
struct MpcSource {
    explicit MpcSource(const std::u16string& path) : file(path, 0) {}
    // The file's bytes at its position, the hidden keys replaced.
    uint32_t read(void* buffer, uint32_t size);

    skinner::File file;
    // Offsets of packet keys that the library reads as a key it skips: those of a file's seek
    // table, which it trusts without a check, and a wrong one sends its seeks past the end.
    std::vector<uint32_t> hidden_keys;
};

class FileReaderMPC : public FrameCountedReader {
public:
    explicit FileReaderMPC(const std::u16string& path);
    ~FileReaderMPC() override;

    bool is_open() override;
    bool at_end() override;
    int get_channels() override;
    int get_sample_rate() override;
    int get_bitrate() override;
    int get_length() override;
    int get_position() override;
    void seek(int position) override;
    void read(AudioBlock& out, int frames) override;

private:
    // Opens the library on the file and takes its stream's properties; false when refused.
    bool open();
    // Decodes the next library frame into held_; false at the end or on an error.
    bool decode_frame();

    struct DemuxDeleter {
        void operator()(mpc_demux* demux) const { mpc_demux_exit(demux); }
    };

    MpcSource source_;
    mpc_reader callbacks_{};
    mpc_streaminfo info_{};
    std::unique_ptr<mpc_demux, DemuxDeleter> demux_;
    int length_ = 0;
    int bitrate_ = 0;
    int position_ = 0;
    // The stream failed or ended before its stated length.
    bool ended_ = false;
    AudioBlock held_;
    NodeLock lock_;
};

class AudioFormatMPC : public AudioFormat {
public:
    AudioFormatMPC(std::unique_ptr<FileReaderMPC> reader, const std::u16string& path);
};

}  // namespace audio
