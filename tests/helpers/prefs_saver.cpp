// prefs_saver <file>: saves a growing record to a preference file forever, for the crash test to
// kill at random moments. Writes 'R' to stdout once the file is opened and 'S' after its first save.

#include "engine/platform/Preferences.h"
#include "tests/engine/platform/PrefsSaverRecord.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_saver <file>\n");
        return 2;
    }
    engine::Preferences prefs = engine::Preferences::Open(argv[1]);
    int seq = prefs.HasKey("seq") ? prefs.GetInt("seq") + 1 : 0;
    if (::write(STDOUT_FILENO, "R", 1) != 1) return 1;
    for (bool first = true;; ++seq, first = false) {
        const std::string payload = engine::test::PayloadFor(seq);
        prefs.SetInt("seq", seq);
        prefs.SetString("payload", payload);
        prefs.SetInt("check", engine::test::CheckFor(payload));
        if (!prefs.Save()) return 1;
        if (first && ::write(STDOUT_FILENO, "S", 1) != 1) return 1;
    }
}
