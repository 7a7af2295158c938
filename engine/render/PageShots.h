#pragma once
// What a camera at a known pose sees of printed pages on a table, drawn by the renderer as the AR
// view draws them: each found page's plane (its picture at the printed size its dataset gives)
// over the view's stand-in camera picture, in the headless OpenGL ES context, from a camera set
// to the shot's pose and the intrinsics' field of view. The true corners come from that same
// camera and those page planes; the camera's faults (a hand, blur, light, noise) are laid over
// the picture as SyntheticCamera lays them. The tracker's accuracy tests and benches play these.
//
// The pages are found by the device model of a world made for the shot, so the platform must be
// configured on assets holding their dataset. The table's own fields of ShotLook (seed, clutter)
// do not apply: the table is the stand-in picture.

#include "engine/tracking/SyntheticCamera.h"

#include <string>
#include <vector>

namespace engine {

// Pages are named by TablePage::target; their picture and size are the dataset's. `error` says
// why nothing was drawn (no GL context, a page in no dataset); the shot is then empty.
Shot RenderPageShot(const CameraIntrinsics& camera, const CameraShot& shot,
                    const std::vector<TablePage>& pages, const ShotLook& look, std::string& error);

} // namespace engine
