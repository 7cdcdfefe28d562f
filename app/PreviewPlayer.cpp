/*
 * Puts a PlayerPCM behind PreviewPlayer: each call forwards to the held player, and
 * make_wave_out_player gives the caller a new one it owns.
 */
#include "app/PreviewPlayer.h"

#include "audio/outputs/PlayerPCM.h"

namespace app {

namespace {

class WaveOutPlayer : public PreviewPlayer {
public:
    // The fade filter feeds the PlayerPCM itself.
    audio::DataSink& sink() override { return player_; }
    bool play() override { return player_.play(); }
    bool stop() override { return player_.stop(); }
    bool is_finished() override { return player_.is_finished(); }
    int get_unplayed_samples() override { return player_.get_unplayed_samples(); }

private:
    audio::PlayerPCM player_;
};

}  // namespace

std::unique_ptr<PreviewPlayer> make_wave_out_player() { return std::make_unique<WaveOutPlayer>(); }

}  // namespace app
