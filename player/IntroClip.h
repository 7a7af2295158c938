#pragma once
// The intro video's pictures, rendered by the app's own renderer: Grom, Selka and Bramble on a
// hill under the sky, the camera coming round to them while Grom jumps, eight pictures a second.
// The picture tool writes them as the clip's picture track (assets/video/Intro.png, the pictures
// one under the other, as engine/ui/VideoPlayer.h reads them); the unit tests render them again
// and compare.

#include "player/PictureStudio.h"

#include <functional>
#include <string>

namespace engine {
class World;
}

namespace player {

inline constexpr int kIntroWidth = 384;
inline constexpr int kIntroHeight = 216;
inline constexpr int kIntroPictures = 64; // over the clip's 8 s
inline constexpr const char* kIntroTrack = "video/Intro.png";

// The whole picture track: kIntroPictures pictures of kIntroWidth × kIntroHeight, one under the
// other. Null with the reason in error when the scene cannot be built or drawn.
PictureImage RenderIntroTrack(std::string& error);

// Builds the intro's world at the pictures' size and poses it for each picture in turn (the
// camera on its path, Grom in his hop), calling visit(picture, world) after each pose; stops at
// the first error visit returns. "" or why not.
std::string VisitIntroPictures(const std::function<std::string(int, engine::World&)>& visit);

} // namespace player
