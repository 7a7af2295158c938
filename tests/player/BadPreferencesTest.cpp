// A corrupt preference file does not stop the app: it is reported with its place, moved aside,
// and the saved progress starts from its defaults.

#include "player/Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace player {
namespace {

namespace fs = std::filesystem;

TEST(BadPreferences, TheAppRunsOnWithDefaults) {
    // The random suffix keeps runs that overlap from sharing a folder.
    const fs::path dir =
        fs::temp_directory_path() / ("storybook-badprefs-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // Two closing braces are missing. The readable part sets EULAAccepted to 1, so the script's
    // expected 0 proves that nothing is salvaged from a corrupt file. The stream is a temporary,
    // closed at the end of the statement, so the text is on disk before the player starts.
    std::ofstream(dir / "preferences.json")
        << "{\"format\": 1, \"entries\": {\"EULAAccepted\": {\"int\": 1}\n";
    std::ofstream(dir / "run.session") << "0.1 expect scene SplashScreens\n"
                                          "0.1 expect field GameData.SaveData.eULAAccepted 0\n"
                                          "0.1 expect field GameData.SaveData.malePlayer 1\n";

    std::ostringstream out, err;
    // The data folder is the one holding the corrupt file, which makes it the preference file this
    // run opens.
    const int code = RunCommandLine({"play", (dir / "run.session").string(), "--data-dir", dir.string()}, out,
                                    err, STORYBOOK_ASSETS);
    EXPECT_EQ(code, kExitPassed) << out.str() << err.str();
    const std::string file = (dir / "preferences.json").string();
    EXPECT_NE(out.str().find("error: Preferences file " + file + " is corrupt ("), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("moved aside to " + file + ".corrupt"), std::string::npos) << out.str();
    EXPECT_TRUE(fs::exists(file + ".corrupt"));
    // One pass for each line of the script, so the session ran to its end.
    EXPECT_NE(out.str().find("3 passed, 0 failed"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
} // namespace player
