#pragma once
// The encoding node of the conversion chain: pushed PCM in, constant-bit-rate MP3 frames
// pushed on to the file writer.
#include <cstdint>
#include <vector>

#include "audio/pipeline/DataNodes.h"

struct lame_global_struct;

namespace audio {

class Mp3Sink : public DataSink, public DataSource {
public:
    explicit Mp3Sink(int bitrate);
    ~Mp3Sink() override;

    void on_data(const AudioBlock& block) override;
    // Encodes what is staged and pushes the encoder's final bytes downstream.
    void flush();
    // The sink cannot be pulled.
    void read(AudioBlock& out, int frames) override;
    int get_bitrate() const { return bitrate_; }
    // Sample frames handed to the encoder so far.
    int64_t get_frames_encoded();
    // The encoder's information frame, complete once flushed: the stream's frames and the samples
    // of delay and padding around the audio, for a player to trim. It goes over the first frame
    // pushed, which the encoder left blank for it. Empty when there is none, or when a change of
    // format put a second stream behind the one that starts with it.
    std::vector<uint8_t> get_info_frame();

private:
    static constexpr int kMaxFrameSamples = 1152;
    // The library's documented worst case for one frame: 1.25 x samples + 7200.
    static constexpr int kOutputBytes = kMaxFrameSamples * 5 / 4 + 7200;

    bool create_encoder(int channels, int sample_rate);
    void finish_encoder();
    void encode_staged(int bits, int channels, int frame_size);
    // Encodes count samples of left_ and right_, held until the information frame is settled.
    void encode_frames(int count);
    // Hands the encoder count samples of left_ and right_ and passes on what it codes.
    void encode_buffer(int count);
    // The coded bytes in output_: pushed, or held while the encoder has not said whether it
    // writes its information frame.
    void pass_coded(int count);
    void push_bytes(const uint8_t* bytes, uint32_t count);
    // Asks the encoder, once it has encoded a frame, whether it wrote its information frame; when
    // it did not, encodes the held samples again with the bit rate pinned. True when the encoder
    // was replaced.
    bool settle_info_frame();

    uint8_t staging_[kMaxFrameSamples * 2 * 2];
    uint32_t staged_ = 0;
    int staged_bits_ = 16;
    int16_t left_[kMaxFrameSamples];
    int16_t right_[kMaxFrameSamples];
    uint8_t output_[kOutputBytes];
    lame_global_struct* encoder_ = nullptr;
    // The encoder holds its bit rate through the average-bit-rate mode.
    bool pinned_ = false;
    // The encoder has said whether it writes its information frame; until then the samples it
    // was given (left and right in turn) and the bytes it coded are held.
    bool info_frame_known_ = false;
    std::vector<int16_t> held_samples_;
    std::vector<uint8_t> held_coded_;
    int bitrate_;
    int channels_ = 0;
    int sample_rate_ = 0;
    int64_t frames_encoded_ = 0;
    int encoders_created_ = 0;
};

}  // namespace audio
