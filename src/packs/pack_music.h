// The pack's music: every tune the pack holds, played one after another from the menu on; a
// pack without any is silent until the music box picks one of our own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::packs {

struct MusicState {
  std::vector<std::string> tunes;  // the pack's tunes, as paths of the drive
  int playing = -1;                // the tune playing: an index of `tunes`, or of ours with `ours`
  bool ours = false;
};

extern MusicState musicState;

// Whether `name` is one of a tune, by its extension (MOD, S3M, XM, IT and the rest the player
// reads).
bool IsTuneName(std::string_view name);

// Looks through the whole pack for tunes, finds the sound card, and starts the first tune.
void StartPackMusic();
// Goes on to the next tune when the one playing has played through once.
void MusicTick();
// Plays the pack's tune at `path` (and the ones after it after it); false when `path` is no tune
// of the pack's or it will not load.
bool PlayTune(const std::string& path);
// The box that lists the tunes and plays the one picked.
void MusicBox();

// The music's record as a JSON member ("music": {...}), with the length of the tune the player
// holds, for screenshots.
std::string MusicJson();

// The next key, the music going on meanwhile: scan code high, character low. A click comes as
// Esc (as the right button does from every host), which leaves where the viewer is.
std::uint16_t AwaitKeyOrClick();

}  // namespace tarn::packs
