#pragma once
// Camera pictures for the tracker: a webcam (a V4L2 device, "/dev/video0" or its number), a video
// file, or a folder of frames (image files in name order), all through the image library's video
// input. A clip is read by time, so a session in simulated time sees the frame of its moment.

#include "engine/tracking/ImageTracker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct CameraFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top, opaque
    GrayImage gray;
    long index = -1;  // in the clip, from 0
    std::string name; // the frame's file name when the clip is a folder or a picture, else ""
};

// A picture file as grey; empty with `error` naming the file when it cannot be read.
GrayImage ReadGrayImage(const std::string& file, std::string& error);

class CameraInput {
public:
    // nullptr with `error` one line naming the source when it cannot be opened or holds no frame.
    static std::unique_ptr<CameraInput> Open(const std::string& source, std::string& error);
    virtual ~CameraInput() = default;

    // The next frame. False when the source has no more (a clip's end, a camera that stopped);
    // `error` then says so in one line. A folder's unreadable frame is skipped with one line in
    // `skipped` (cleared first).
    virtual bool Read(CameraFrame& frame, std::string& error, std::string& skipped) = 0;
    // Frames per second a clip is meant to play at (30 when it does not say).
    virtual double fps() const = 0;
    // A live camera delivers frames as they come; a clip is read by time.
    virtual bool live() const = 0;
    // Whether Read would give a picture without waiting: a live camera's next one has come (it
    // is asked, never waited for, so the frame runs at its own rate). A clip is always ready.
    virtual bool Ready() { return true; }
    const std::string& source() const { return source_; }

protected:
    std::string source_;
};

} // namespace engine
