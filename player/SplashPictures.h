#pragma once
// The splash screens' two pictures, composed with cairo from the character pictures: the logo
// (the app's title over Grom, Selka and Bramble) and the warning (a grown-up's note on playing
// safely, beside the viewer). Shipped under assets/pictures/splash/ by the picture tool.

#include "player/PictureStudio.h"

namespace player {

inline constexpr const char* kAppTitle = "Orrelin";
inline constexpr const char* kAppSubtitle = "the storybook that comes alive";

PictureImage DrawSplashLogo(const PictureImage& grom, const PictureImage& selka, const PictureImage& bramble);
PictureImage DrawSplashWarning(const PictureImage& viewer);

} // namespace player
