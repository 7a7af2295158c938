#pragma once
// The hints' pictures, drawn with cairo: the tap hint's hand (a fist with its sleeve), the
// pointing finger that taps and the ripple lines where it taps; the portal point as the book
// prints it; the audio hint's loudspeaker. Shipped under assets/pictures/hints/
// with the character pictures (PictureStudio.h), by the same tool and the same test.

#include "player/PictureStudio.h"

#include <functional>
#include <string>
#include <vector>

namespace player {

struct DrawnPicture {
    std::string sprite;                 // "hints/Hand"
    std::function<PictureImage()> draw; // an ARGB32 picture on a clear background
};

const std::vector<DrawnPicture>& HintPictures();

} // namespace player
