#pragma once
// Microsoft ADPCM WAVE files: the reader hands whole coded blocks to DecoderADPCM.
#include <vector>

#include "audio/containers/AdpcmBlock.h"
#include "audio/pipeline/AudioFormat.h"
#include "audio/readers/FileReaderWAV.h"

namespace audio {

class FileReaderADPCM : public FileReaderWAVBlocks {
public:
    explicit FileReaderADPCM(const std::u16string& path);

    // The predictors' coefficient pairs of the file's fmt chunk (none when it did not open).
    const std::vector<AdpcmCoefficients>& coefficients() const;

private:
    void describe(AudioBlock& coded) override;
};

// Turns the coded blocks (4 bits per sample, with their block align) into 16-bit PCM, with
// the coefficient pairs of the file they come from.
class DecoderADPCM : public ConverterNode {
public:
    explicit DecoderADPCM(std::vector<AdpcmCoefficients> coefficients);
    ~DecoderADPCM() override;
    AudioBlock convert(const AudioBlock& coded) override;
    int input_units_for(int frames) override;

private:
    std::vector<AdpcmCoefficients> coefficients_;
};

class AudioFormatADPCM : public AudioFormatDecoded {
public:
    AudioFormatADPCM(std::unique_ptr<FileReaderADPCM> reader, const std::u16string& path);

private:
    // The reader is taken by reference so that its table is read before it moves.
    AudioFormatADPCM(std::unique_ptr<DecoderADPCM> decoder, std::unique_ptr<FileReaderADPCM>&& reader,
                     const std::u16string& path);
};

}  // namespace audio
