// record_writer <file>: records key presses into a window recording for ever, for the crash test to
// kill at random moments. Key N is "kN" at N/20 s of session time. Writes 'R' to stdout once the
// recording is open.

#include "player/Recording.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_writer <file>\n");
        return 2;
    }
    player::Recording recording;
    std::string error;
    if (!recording.Open(argv[1], player::Options{}, error)) {
        std::fprintf(stderr, "record_writer: %s\n", error.c_str());
        return 1;
    }
    if (::write(STDOUT_FILENO, "R", 1) != 1) return 1;
    for (int key = 0;; ++key) {
        const double time = key / 20.0;
        recording.Line(time, {"key", "k" + std::to_string(key)});
        recording.Tick(time);
        ::usleep(200);
    }
}
