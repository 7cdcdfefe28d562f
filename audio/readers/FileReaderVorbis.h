#pragma once
// Ogg Vorbis files, decoded inside the reader by tremor (integer arithmetic), packet by packet
// from the reader's File. Positions are sample frames on the decoder's own timeline: the frames
// its packets decode to, counted once on opening by the packet table, from the first frame the
// decoder hands out. The pages' granule positions say nothing of a position, so that a stream
// whose granules disagree with its packets (set back, lost pages, a jump) keeps one timeline.
#include <ogg/ogg.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/pipeline/AudioFormat.h"
#include "audio/pipeline/AudioReader.h"
#include "audio/readers/VorbisPacketTable.h"
#include "base/File.h"

namespace audio {

class OggPacketStream;
class OggPageReader;
class VorbisCodec;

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

private:
    // Starts decoding where restart says, at the frame it names.
    bool start_at(const VorbisPacketTable::Restart& restart);
    // A new decoder for the link, set up from its headers; its pages then go on after them.
    bool open_link(int link);
    // Hands out up to frames frames into out (16-bit, interleaved), or drops them when out is
    // null; fewer only at the end.
    int decode(uint8_t* out, int frames);
    // The number of the link's next packet, read from its pages as needed; -1 at its end.
    int stream_packet(ogg_packet& packet);
    // Of the frames a packet decodes to, those the table has it hand out.
    int usable_frames(uint32_t number, int decoded);
    // Takes the frames of the packet just decoded as the table trims them; false for none.
    bool take_decoded(uint32_t number);
    // Decodes the link's next packet that hands out frames, or at the link's end takes the next
    // link; false at the end of the last.
    bool next_packet();
    // From a restart, on to the packet whose frames hold target, its frames before target left
    // out of the position.
    void skip_to(int64_t target);
    // Turns n of the frames waiting into 16-bit samples, as tremor's own reading does.
    void convert(uint8_t* out, int n);

    skinner::File file_;
    VorbisPacketTable table_;
    bool open_ = false;
    int channels_ = 0;
    int rate_ = 0;
    int bitrate_ = 0;
    int length_ = 0;
    // The link being decoded, its decoder, where its pages stand, and the number of the next
    // packet its stream hands out (as the table numbers them).
    int link_ = -1;
    std::unique_ptr<VorbisCodec> codec_;
    std::unique_ptr<OggPageReader> pages_;
    std::unique_ptr<OggPacketStream> stream_;
    uint32_t packet_ = 0;
    // Frames of the packet decoded last still to hand out, trimmed as the table says.
    int usable_ = 0;
    std::vector<uint8_t> previous_bytes_;  // of the packet before, while a seek passes packets
    int64_t position_ = 0;
    bool ended_ = false;
    NodeLock lock_;
};

class AudioFormatVorbis : public AudioFormat {
public:
    AudioFormatVorbis(std::unique_ptr<FileReaderVorbis> reader, const std::u16string& path);
};

}  // namespace audio
