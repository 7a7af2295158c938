#pragma once
// The commands for the printed book and the camera: `storybook track` (the content author's check
// and the tracker's bench), `storybook pages` (the booklet to print) and `storybook calibrate`
// (the camera file from chessboard photos). Each prints one line naming bad input and exits 2.

#include "engine/tracking/ImageTracker.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace player {

// `storybook check`'s pass over the printed pages: one problem line for each page of the build's
// datasets whose picture (as `picture` draws it, the app's own by default) has too little texture
// to be found, with its keypoints and spread against the floors.
using PagePicture = std::function<engine::GrayImage(const std::string& target)>;
std::vector<std::string> PageTextureProblems(const std::string& assets, const PagePicture& picture = {});

struct TrackOptions {
    std::vector<std::string> targets; // picture files to look for
    bool dataset = false;             // the build's own pages too
    std::string assets;               // the build's folder, for --dataset
    std::string cameraFile;           // intrinsics; empty: the default field of view
    std::vector<std::string> inputs;  // pictures, videos or folders of frames, as one clip
};

// One line per frame: "NAME: found TARGET x0 y0 x1 y1 x2 y2 x3 y3" per page located in it (the
// target's corners top-left, top-right, bottom-right, bottom-left in frame pixels), or
// "NAME: none". NAME is the frame's file name, or "frame N" (from 1) of a video.
int RunTrack(const TrackOptions& options, std::ostream& out, std::ostream& err);

// The build's pages at their printed size, one a page, as a PDF.
int RunPages(const std::string& pdf, const std::string& assets, std::ostream& out, std::ostream& err);

// Writes the camera file from photos of a chessboard with columns × rows inner corners.
int RunCalibrate(const std::vector<std::string>& photos, int columns, int rows, const std::string& cameraFile,
                 std::ostream& out, std::ostream& err);

} // namespace player
