#pragma once
// Sprite names of the pictures the 2D screens show of the book's characters and the viewer:
// their figures rendered by the app's own renderer (player/PictureStudio.h) into
// assets/pictures/NAME.png.

namespace pictures {

inline constexpr const char* kGrom = "portraits/Grom";
inline constexpr const char* kSelka = "portraits/Selka";
inline constexpr const char* kBramble = "portraits/Bramble";
inline constexpr const char* kViewer = "portraits/VRGoggles";
// The tap hint's hand, its tapping finger and the lines where it taps (drawn, not rendered).
inline constexpr const char* kTapHand = "hints/Hand";
inline constexpr const char* kTapFinger = "hints/Finger";
inline constexpr const char* kTapLines = "hints/TapLines";
// The portal point printed in the book, and the audio hint's loudspeaker.
inline constexpr const char* kPortalPoint = "hints/PortalPoint";
inline constexpr const char* kSpeaker = "hints/Speaker";
// The splash screens' logo (the title and the characters) and warning.
inline constexpr const char* kSplashLogo = "splash/Logo";
inline constexpr const char* kSplashWarning = "splash/Warning";

} // namespace pictures
