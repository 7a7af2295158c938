// The printed book's commands: `storybook pages` writes every page at its printed size,
// `storybook track` prints one line per frame, `storybook check` names a page too plain to be
// found, and `storybook calibrate` refuses photos without a board; bad input is one line and exit 2.

#include "player/TrackingCommands.h"
#include "engine/platform/PngFile.h"
#include "engine/tracking/CameraFile.h"
#include "engine/tracking/CameraInput.h"
#include "engine/tracking/SyntheticCamera.h"
#include "engine/tracking/TrackingImages.h"
#include "player/Session.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

namespace player {
namespace {
namespace fs = std::filesystem;

int RunStorybook(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = RunCommandLine(args, o, e, STORYBOOK_ASSETS);
    out = o.str();
    err = e.str();
    return code;
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void WriteGrayPng(const engine::GrayImage& image, const fs::path& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t v = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            const std::uint32_t p = 0xff000000u | (v << 16) | (v << 8) | v;
            std::memcpy(data + y * stride + x * 4, &p, 4);
        }
    cairo_surface_mark_dirty(s);
    ASSERT_EQ(engine::WritePngFile(s, file), "");
    cairo_surface_destroy(s);
}

TEST(PagesCommand, EveryPageIsWrittenAtItsPrintedSize) {
    engine::test::TempDir dir;
    const fs::path pdf = dir / "book.pdf";
    std::string out, err;
    ASSERT_EQ(RunStorybook({"pages", pdf.string()}, out, err), 0) << err;
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
    // The booklet's six pages are A5 (148 × 210 mm), the full book's eight A4 (210 × 297 mm), in points.
    const std::regex box(R"(/MediaBox \[ *0 0 ([0-9.]+) ([0-9.]+) *\])");
    std::vector<std::pair<double, double>> sizes;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), box); it != std::sregex_iterator(); ++it)
        sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    ASSERT_EQ(sizes.size(), 14u);
    constexpr double kPointsPerMm = 72.0 / 25.4;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const bool booklet = i < 6;
        EXPECT_NEAR(sizes[i].first, (booklet ? 148 : 210) * kPointsPerMm, 0.5) << i;
        EXPECT_NEAR(sizes[i].second, (booklet ? 210 : 297) * kPointsPerMm, 0.5) << i;
    }
}

TEST(PagesCommand, AFileThatCannotBeWrittenIsOneLineAndExitTwo) {
    engine::test::TempDir dir;
    std::string out, err;
    EXPECT_EQ(RunStorybook({"pages", (dir / "missing" / "book.pdf").string()}, out, err), 2);
    EXPECT_EQ(LineCount(err), 1) << err;
    EXPECT_NE(err.find("book.pdf"), std::string::npos) << err;
}

TEST(TrackCommand, PrintsEachFramesPageWithItsCornersOrNone) {
    engine::test::TempDir dir;
    const engine::GrayImage page = engine::TrackingPicture("ZV4_DolphinBook");
    WriteGrayPng(page, dir / "dolphin.png");
    const auto camera = engine::CameraIntrinsics::FromFieldOfView(640, 480);
    engine::CameraShot shot;
    shot.lookAt = {0, 0, 0};
    shot.position = {0.0, 0.5 * std::sin(0.3), -0.5 * std::cos(0.3)};
    const engine::Shot seen = engine::RenderShot(camera, shot, {{&page, {0.21, 0.297}, {0, 0}, 0}}, {});
    const engine::Shot empty = engine::RenderShot(camera, shot, {}, {});
    fs::create_directories(dir / "clip");
    WriteGrayPng(empty.frame, dir / "clip" / "a.png");
    WriteGrayPng(seen.frame, dir / "clip" / "b.png");
    WriteGrayPng(seen.frame, dir / "clip" / "c.png");
    std::string out, err;
    ASSERT_EQ(RunStorybook({"track", "--target", (dir / "dolphin.png").string(), (dir / "clip").string()},
                           out, err),
              0)
        << err;
    std::istringstream lines(out);
    std::string a, b, c;
    std::getline(lines, a);
    std::getline(lines, b);
    std::getline(lines, c);
    EXPECT_EQ(a, "a.png: none");
    for (const std::string& line : {b, c}) {
        std::istringstream words(line);
        std::string name, found, target;
        words >> name >> found >> target;
        EXPECT_EQ(found + " " + target, "found dolphin") << line;
        for (const glm::dvec2& corner : seen.corners[0]) {
            double x = 0, y = 0;
            words >> x >> y;
            EXPECT_NEAR(x, corner.x, 0.5) << line;
            EXPECT_NEAR(y, corner.y, 0.5) << line;
        }
    }
    EXPECT_EQ(LineCount(out), 3) << out;
}

TEST(TrackCommand, BadInputIsOneLineNamingItAndExitTwo) {
    engine::test::TempDir dir;
    WriteGrayPng(engine::TrackingPicture("ZV4_Cover"), dir / "cover.png");
    engine::GrayImage blank{200, 280, std::vector<std::uint8_t>(200 * 280, 200)};
    WriteGrayPng(blank, dir / "blank.png");
    fs::create_directories(dir / "frames");
    WriteGrayPng(blank, dir / "frames" / "1.png");
    std::ofstream(dir / "frames" / "2.png") << "not a picture";
    const std::string cover = (dir / "cover.png").string();
    struct Case {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"track", "--target", cover, (dir / "nothing.avi").string()}, "nothing.avi"},
        {{"track", "--target", (dir / "absent.png").string(), cover}, "absent.png"},
        {{"track", "--target", (dir / "blank.png").string(), cover}, "blank.png"},
        {{"track", "--target", cover, (dir / "frames").string()}, "2.png"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunStorybook(c.args, out, err), 2) << c.named;
        EXPECT_EQ(LineCount(err), 1) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
}

TEST(CheckPages, APageTooPlainToBeFoundIsOneProblemWithItsFigures) {
    EXPECT_TRUE(PageTextureProblems(STORYBOOK_ASSETS).empty());
    // Pages as they were first drawn would be too plain: here, a sky and one hill.
    const auto plain = [](const std::string&) {
        engine::GrayImage image{420, 594, std::vector<std::uint8_t>(420 * 594, 190)};
        for (int y = 400; y < 594; ++y)
            for (int x = 0; x < 420; ++x)
                image.pixels[static_cast<std::size_t>(y * 420 + x)] = 90;
        return image;
    };
    const std::vector<std::string> problems = PageTextureProblems(STORYBOOK_ASSETS, plain);
    ASSERT_EQ(problems.size(), 14u);
    EXPECT_NE(problems[0].find("ZV4_Booklet_R14.xml: page 'ZV4_Cover' has too little texture"),
              std::string::npos)
        << problems[0];
    EXPECT_NE(problems[0].find("(at least 800)"), std::string::npos) << problems[0];
}

TEST(CalibrateCommand, PhotosWithoutABoardWriteNothing) {
    engine::test::TempDir dir;
    WriteGrayPng(engine::TrackingPicture("ZV4_Cover"), dir / "a.png");
    std::string out, err;
    EXPECT_EQ(RunStorybook({"calibrate", (dir / "a.png").string(), (dir / "b.png").string(), "--out",
                            (dir / "camera.json").string()},
                           out, err),
              2);
    EXPECT_NE(err.find("b.png cannot be read"), std::string::npos) << err;
    EXPECT_NE(err.find("a.png shows no chessboard"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "camera.json"));
}

TEST(CalibrateCommand, MeasuresTheCameraThatTookTheBoardPhotos) {
    engine::test::TempDir dir;
    // A board of 10 × 7 squares (9 × 6 inner corners) on a white margin, 40 mm squares.
    engine::GrayImage board{600, 420, std::vector<std::uint8_t>(600 * 420, 255)};
    for (int y = 0; y < 420; ++y)
        for (int x = 0; x < 600; ++x)
            if (x >= 50 && x < 550 && y >= 35 && y < 385 && ((x - 50) / 50 + (y - 35) / 50) % 2 == 0)
                board.pixels[static_cast<std::size_t>(y * 600 + x)] = 20;
    const auto camera = engine::CameraIntrinsics::FromFieldOfView(640, 480, 55);
    std::vector<std::string> args{"calibrate"};
    const double tilts[][2] = {{0, 0}, {25, 0}, {-20, 10}, {15, -25}, {30, 20}, {-10, 30}};
    for (int i = 0; i < 6; ++i) {
        const double a = tilts[i][0] * std::numbers::pi / 180, b = tilts[i][1] * std::numbers::pi / 180;
        engine::CameraShot shot;
        shot.position = {0.6 * std::sin(b), 0.6 * std::sin(a), -0.6 * std::cos(a) * std::cos(b)};
        shot.rollDegrees = 10.0 * i;
        engine::ShotLook look;
        look.clutter = false;
        const engine::Shot photo =
            engine::RenderShot(camera, shot, {{&board, {0.48, 0.336}, {0, 0}, 0}}, look);
        const fs::path file = dir / ("board" + std::to_string(i) + ".png");
        WriteGrayPng(photo.frame, file);
        args.push_back(file.string());
    }
    args.insert(args.end(), {"--out", (dir / "camera.json").string()});
    std::string out, err;
    ASSERT_EQ(RunStorybook(args, out, err), 0) << err;
    std::string error;
    const auto measured = engine::ReadCameraFile(dir / "camera.json", error);
    ASSERT_TRUE(measured) << error;
    EXPECT_NEAR(measured->fx / camera.fx, 1.0, 0.01);
    EXPECT_NEAR(measured->fy / camera.fy, 1.0, 0.01);
    EXPECT_NEAR(measured->cx, camera.cx, 3.0);
    EXPECT_NEAR(measured->cy, camera.cy, 3.0);
}

TEST(CameraFile, ReadsWhatCalibrationWritesAndNamesABadFile) {
    engine::test::TempDir dir;
    engine::CameraIntrinsics k = engine::CameraIntrinsics::FromFieldOfView(1280, 720, 70);
    ASSERT_EQ(engine::WriteCameraFile(dir / "camera.json", k, {0.1, -0.2, 0, 0, 0}, 0.3), "");
    std::string error;
    const auto read = engine::ReadCameraFile(dir / "camera.json", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, 1280);
    EXPECT_DOUBLE_EQ(read->fx, k.fx);
    EXPECT_NEAR(read->ScaledTo(640, 360).verticalFovDegrees(), k.verticalFovDegrees(), 1e-9);
    EXPECT_EQ(read->ScaledTo(640, 360).distortion, (std::array<double, 5>{0.1, -0.2, 0, 0, 0}))
        << "the lens's distortion, the same at any frame size";
    std::ofstream(dir / "bad.json")
        << R"({"width": 640, "height": 480, "fx": -1, "fy": 500, "cx": 1, "cy": 1})";
    std::ofstream(dir / "bent.json")
        << R"({"width": 640, "height": 480, "fx": 500, "fy": 500, "cx": 1, "cy": 1, "distortion": ["a"]})";
    for (const char* name : {"bad.json", "bent.json", "absent.json"}) {
        EXPECT_FALSE(engine::ReadCameraFile(dir / name, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

TEST(CameraInputSource, AFolderSkipsACorruptFrameAndAClipThatEndsSaysSoOnce) {
    engine::test::TempDir dir;
    fs::create_directories(dir / "frames");
    engine::GrayImage grey{64, 48, std::vector<std::uint8_t>(64 * 48, 90)};
    WriteGrayPng(grey, dir / "frames" / "1.png");
    std::ofstream(dir / "frames" / "2.png") << "broken";
    WriteGrayPng(grey, dir / "frames" / "3.png");
    std::string error;
    auto camera = engine::CameraInput::Open((dir / "frames").string(), error);
    ASSERT_TRUE(camera) << error;
    engine::CameraFrame frame;
    std::string skipped;
    ASSERT_TRUE(camera->Read(frame, error, skipped));
    EXPECT_EQ(frame.name, "1.png");
    EXPECT_EQ(frame.gray.pixels[0], 90);
    ASSERT_TRUE(camera->Read(frame, error, skipped));
    EXPECT_EQ(frame.name, "3.png");
    EXPECT_NE(skipped.find("2.png cannot be read"), std::string::npos) << skipped;
    EXPECT_FALSE(camera->Read(frame, error, skipped));
    EXPECT_NE(error.find("no more frames"), std::string::npos) << error;
    // A video cut short: what was written plays, then the end is told.
    ASSERT_EQ(engine::WriteClip((dir / "short.avi").string(), {grey, grey}, 30), "");
    {
        std::ofstream cut(dir / "cut.avi", std::ios::binary);
        std::ifstream whole(dir / "short.avi", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        cut << bytes.substr(0, bytes.size() * 2 / 3);
    }
    for (const char* name : {"short.avi", "cut.avi"}) {
        auto clip = engine::CameraInput::Open((dir / name).string(), error);
        if (!clip) {
            EXPECT_NE(error.find(name), std::string::npos) << error;
            continue;
        }
        int frames = 0;
        while (clip->Read(frame, error, skipped))
            ++frames;
        EXPECT_LE(frames, 2) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    for (const char* source : {"absent.avi", "/dev/video97"}) {
        EXPECT_FALSE(engine::CameraInput::Open((dir / source).string(), error));
        EXPECT_NE(error.find("camera: "), std::string::npos);
    }
    EXPECT_FALSE(engine::CameraInput::Open("/dev/video97", error));
    EXPECT_NE(error.find("/dev/video97 cannot be opened"), std::string::npos) << error;
}

} // namespace
} // namespace player
