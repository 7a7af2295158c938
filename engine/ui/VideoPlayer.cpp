#include "engine/ui/VideoPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/scene/Assets.h"
#include "engine/ui/RawImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace engine {
namespace {

using VideoCache = std::map<std::string, std::shared_ptr<const VideoClip>, std::less<>>;

VideoCache& LoadedVideos() {
    static VideoCache cache;
    // A static initialiser runs once, so the hook is added once. On unload it drops the clips that
    // only the cache still holds (a use count of 1); a clip in use by a player stays.
    [[maybe_unused]] static const bool hooked =
        (Assets::AddUnloadHook([] {
             std::erase_if(LoadedVideos(), [](const auto& entry) { return entry.second.use_count() == 1; });
         }),
         true);
    return cache;
}

// Frame numbers stay exact in a double well past any real video.
constexpr double kMaxFrames = 9007199254740992.0; // 2^53
// End of clip and loop points are met up to this early, as timed waits are.
constexpr double kVideoEndEpsilon = 1e-5;
// How far a routed sound track may run from the picture before it is put back.
constexpr double kAudioDrift = 1e-3;

// The range is checked on 64 bits before narrowing, so a number too large for an int is refused,
// not wrapped.
bool ReadPositiveInt(const nlohmann::json& value, int& out) {
    if (!value.is_number_integer()) return false;
    const auto v = value.get<std::int64_t>();
    if (v < 1 || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadPositiveFloat(const nlohmann::json& value, float& out) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    if (!std::isfinite(v) || v <= 0.0 || v > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    // A tiny double such as 1e-60 passes the checks above but becomes 0 as a float.
    return out > 0.0f;
}

// Besides positive, finite values this asks for fewer than 2^53 frames, so that the frame
// arithmetic in doubles stays exact to whole numbers.
bool ValidShape(int width, int height, float seconds, float frameRate) {
    return width >= 1 && height >= 1 && std::isfinite(seconds) && seconds > 0.0f &&
           std::isfinite(frameRate) && frameRate > 0.0f &&
           static_cast<double>(seconds) * frameRate < kMaxFrames;
}

} // namespace

// Rounded to the nearest frame, and at least 1 so that frame() has a valid range: 0.01 s at 30
// frames per second is 0.3, which rounds to 0 and becomes 1.
std::int64_t VideoClip::frameCount() const {
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(length_) * frameRate_));
}

VideoClipRef VideoClip::Make(std::string name, int width, int height, float seconds, float frameRate,
                             AudioClipRef audio, std::string pictures) {
    if (!ValidShape(width, height, seconds, frameRate)) return nullptr;
    std::shared_ptr<VideoClip> clip(new VideoClip());
    clip->name_ = std::move(name);
    clip->width_ = width;
    clip->height_ = height;
    clip->length_ = seconds;
    clip->frameRate_ = frameRate;
    clip->audio_ = std::move(audio);
    clip->pictures_ = std::move(pictures);
    return clip;
}

VideoClipRef VideoClip::FromJson(std::string name, const nlohmann::json& descriptor, std::string& error) {
    if (!descriptor.is_object()) {
        error = "expected an object with width, height and seconds";
        return nullptr;
    }
    for (const auto& [key, value] : descriptor.items())
        if (key != "width" && key != "height" && key != "seconds" && key != "frameRate" && key != "audio" &&
            key != "pictures") {
            error = "unknown key '" + key + "'";
            return nullptr;
        }
    int width = 0, height = 0;
    float seconds = 0.0f, frameRate = kDefaultFrameRate;
    if (!descriptor.contains("width") || !ReadPositiveInt(descriptor["width"], width)) {
        error = "\"width\" must be a whole number of pixels, at least 1";
        return nullptr;
    }
    if (!descriptor.contains("height") || !ReadPositiveInt(descriptor["height"], height)) {
        error = "\"height\" must be a whole number of pixels, at least 1";
        return nullptr;
    }
    if (!descriptor.contains("seconds") || !ReadPositiveFloat(descriptor["seconds"], seconds)) {
        error = "\"seconds\" must be a number above 0";
        return nullptr;
    }
    if (descriptor.contains("frameRate") && !ReadPositiveFloat(descriptor["frameRate"], frameRate)) {
        error = "\"frameRate\" must be a number above 0";
        return nullptr;
    }
    AudioClipRef audio;
    if (auto it = descriptor.find("audio"); it != descriptor.end() && !it->is_null()) {
        if (!it->is_string()) {
            error = "\"audio\" must be a clip path or null";
            return nullptr;
        }
        ClipLoadResult track = AudioClip::TryLoad(it->get<std::string>());
        if (!track.clip) {
            error = "audio track: " + track.error;
            return nullptr;
        }
        audio = std::move(track.clip);
    }
    std::string pictures;
    if (auto it = descriptor.find("pictures"); it != descriptor.end() && !it->is_null()) {
        std::error_code ec;
        const std::optional<std::string> file =
            it->is_string() ? Assets::Resolve(it->get<std::string>()) : std::nullopt;
        if (!file || !std::filesystem::is_regular_file(*file, ec)) {
            error = "\"pictures\" must name a picture file under the asset folder, or be null";
            return nullptr;
        }
        pictures = it->get<std::string>();
    }
    VideoClipRef clip =
        Make(std::move(name), width, height, seconds, frameRate, std::move(audio), std::move(pictures));
    if (!clip) error = "too many frames";
    return clip;
}

// Failures aren't cached, so a later call reads the file again. pathProblem is set only for a path
// outside the asset folder or a missing file; bad content leaves it unset, and the scene field
// loader treats the two differently.
VideoClipLoadResult VideoClip::TryLoad(std::string_view relativePath) {
    VideoClipLoadResult result;
    std::optional<std::string> resolved = Assets::Resolve(relativePath);
    if (!resolved) {
        result.error = "Video clip '" + std::string(relativePath) + "': the path leaves the asset folder";
        result.pathProblem = true;
        return result;
    }
    const std::string& file = *resolved;
    VideoCache& cache = LoadedVideos();
    if (auto it = cache.find(file); it != cache.end()) {
        result.clip = it->second;
        return result;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        result.error = "Video clip '" + file + "': no such file";
        result.pathProblem = true;
        return result;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions: broken text comes back as a discarded value, tested next.
    const nlohmann::json descriptor = nlohmann::json::parse(text.str(), nullptr, false);
    if (descriptor.is_discarded()) {
        result.error = "Video clip '" + file + "': not valid JSON";
        return result;
    }
    std::string error;
    // The clip is named after the file without folder and extension, and texture() builds its
    // default name from that.
    VideoClipRef clip = FromJson(std::filesystem::path(file).stem().string(), descriptor, error);
    if (!clip) {
        result.error = "Video clip '" + file + "': " + error;
        return result;
    }
    cache.emplace(file, clip);
    result.clip = std::move(clip);
    return result;
}

// With an error pointer the caller gets the message and nothing is logged; without one it goes to
// the log.
VideoClipRef VideoClip::Load(std::string_view relativePath, std::string* error) {
    VideoClipLoadResult result = TryLoad(relativePath);
    if (!result.clip) {
        if (error)
            *error = result.error;
        else
            Log::Error(result.error);
    }
    return result.clip;
}

std::string FieldTraits<VideoClipRef>::Load(VideoClipRef& field, const nlohmann::json& value,
                                            LoadContext& context) {
    if (value.is_null()) {
        field.reset();
        return {};
    }
    if (!value.is_string()) return "expected a video clip path or null, got " + JsonKind(value);
    VideoClipLoadResult result = VideoClip::TryLoad(value.get<std::string>());
    if (result.clip) {
        field = std::move(result.clip);
        return {};
    }
    // A wrong path is handed back as the field's error, and the field keeps its value.
    if (result.pathProblem) return result.error;
    // The rest of the scene is fine: this player just has nothing to show.
    Log::Error(context.Error(result.error));
    field.reset();
    return {};
}

// ---------------------------------------------------------------------------------------------

void VideoPlayer::Rebind() {
    // Stops the sound only while the source still holds the old clip's track, so that a sound
    // given to it since isn't cut off. It has to come before boundClip_ is replaced, which is what
    // tells the old track.
    if (AudioSource* source = RoutedSource(); source && boundClip_ && source->clip == boundClip_->audio())
        source->Stop();
    boundClip_ = clip;
    time_ = 0.0;
    // The new clip starts from nothing: it has to be prepared and played again.
    preparing_ = prepared_ = playing_ = paused_ = false;
}

void VideoPlayer::Prepare() {
    if (!Bound()) Rebind();
    if (!clip || prepared_ || preparing_) return;
    preparing_ = true;
    // OnLoadsComplete compares this with the current frame, so a preparation begun in frame 100
    // completes in frame 101 at the earliest.
    prepareFrame_ = Time::frameCount();
}

bool VideoPlayer::isPrepared() const {
    return Bound() && clip && prepared_;
}

// Needs a clip: preparing_ is only set when there is one. The source gets its track even when
// nothing plays yet.
void VideoPlayer::FinishPrepare() {
    preparing_ = false;
    prepared_ = true;
    if (AudioSource* source = RoutedSource()) {
        source->clip = clip->audio();
        source->loop = isLooping;
    }
    // Play was called before the preparation ended, and its start was left for here.
    if (playing_) {
        ShowOnTarget();
        SyncAudio(true);
    }
    // Last, so that the callback finds a finished state and may itself play, stop or seek.
    if (prepareCompleted) prepareCompleted(*this);
}

void VideoPlayer::Play() {
    if (!Bound()) Rebind();
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("VideoPlayer '" + sceneObject().path() + "': cannot play while disabled or inactive");
        return;
    }
    // Playing again from the end starts over; anywhere else it resumes from time_.
    if (time_ + kVideoEndEpsilon >= clip->length()) time_ = 0.0;
    playing_ = true;
    paused_ = false;
    // playing_ is already set and acts as a request: Advance ignores it until prepared_ holds, and
    // FinishPrepare then starts picture and sound. Prepare does nothing if a preparation is
    // already running.
    if (!prepared_) {
        Prepare();
        return;
    }
    ShowOnTarget();
    SyncAudio(true);
}

void VideoPlayer::Pause() {
    if (!Bound()) Rebind();
    // A stopped player doesn't become paused. Pausing during preparation withdraws the request to
    // play, so FinishPrepare starts nothing.
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
    if (AudioSource* source = RoutedSource(); source && source->clip == clip->audio()) source->Pause();
}

// Unlike Pause, this gives up the position and the preparation, so the next Play waits for a new
// one.
void VideoPlayer::Stop() {
    if (!Bound()) Rebind();
    SyncAudio(false);
    time_ = 0.0;
    preparing_ = prepared_ = playing_ = paused_ = false;
}

void VideoPlayer::SetTime(double seconds) {
    if (!Bound()) Rebind();
    if (!clip || !std::isfinite(seconds)) return;
    // The clip's full length is allowed; a playing clip put there reaches its end at the next
    // Advance.
    time_ = std::clamp(seconds, 0.0, static_cast<double>(clip->length()));
    if (AudioSource* source = RoutedSource(); source && source->clip == clip->audio())
        source->SetTime(static_cast<float>(time_));
}

std::int64_t VideoPlayer::frame() const {
    if (!isPrepared()) return -1;
    // The small addition is for times that rounding left just short of a frame: 2.999999 frames
    // count as frame 3.
    const auto n = static_cast<std::int64_t>(std::floor(time_ * clip->frameRate() + kVideoEndEpsilon));
    // At the very end 10 s at 30 frames per second would give 300; the clamp makes it 299, the
    // last frame.
    return std::clamp<std::int64_t>(n, 0, clip->frameCount() - 1);
}

void VideoPlayer::SetFrame(std::int64_t frame) {
    if (!Bound()) Rebind();
    if (!clip) return;
    // Frame 45 at 30 frames per second is 1.5 s. SetTime clamps a frame past the end.
    SetTime(static_cast<double>(std::max<std::int64_t>(frame, 0)) / clip->frameRate());
}

std::uint64_t VideoPlayer::frameCount() const {
    return clip ? static_cast<std::uint64_t>(clip->frameCount()) : 0;
}

// An explicit target name wins; otherwise a clip named "intro" gives "video:intro", and no clip an
// empty name.
std::string VideoPlayer::texture() const {
    if (!targetTexture.empty()) return targetTexture;
    return clip ? "video:" + clip->name() : std::string();
}

void VideoPlayer::EnableAudioTrack(std::uint16_t track, bool enabled) {
    // Both vectors grow together, here and in SetTargetAudioSource, so an index valid in one is
    // valid in the other. Tracks added on the way are enabled, as IsAudioTrackEnabled reports for
    // unknown ones.
    if (track >= trackEnabled_.size()) {
        trackEnabled_.resize(track + 1u, true);
        trackTargets_.resize(track + 1u);
    }
    trackEnabled_[track] = enabled;
}

bool VideoPlayer::IsAudioTrackEnabled(std::uint16_t track) const {
    return track < trackEnabled_.size() ? trackEnabled_[track] : true;
}

void VideoPlayer::SetTargetAudioSource(std::uint16_t track, AudioSource* source) {
    if (track >= trackTargets_.size()) {
        trackEnabled_.resize(track + 1u, true);
        trackTargets_.resize(track + 1u);
    }
    trackTargets_[track] = Ref<AudioSource>(source);
}

AudioSource* VideoPlayer::GetTargetAudioSource(std::uint16_t track) const {
    return track < trackTargets_.size() ? trackTargets_[track].get() : nullptr;
}

AudioSource* VideoPlayer::RoutedSource() const {
    // Only track 0 carries sound: a clip holds at most one track.
    if (audioOutputMode != VideoAudioOutputMode::AudioSource || !IsAudioTrackEnabled(0)) return nullptr;
    return GetTargetAudioSource(0);
}

// Starts or stops the routed source for this clip's track; without a source or a track it does
// nothing. Stopping leaves a source alone that holds another clip.
void VideoPlayer::SyncAudio(bool play) {
    AudioSource* source = RoutedSource();
    if (!source || !clip || !clip->audio()) return;
    if (!play) {
        if (source->clip == clip->audio()) source->Stop();
        return;
    }
    source->clip = clip->audio();
    source->loop = isLooping;
    source->pitch = Speed();
    // A paused source is moved to the video's time first and then resumed, so it doesn't go on
    // from an old position.
    if (source->isPaused()) {
        source->SetTime(static_cast<float>(time_));
        source->UnPause();
        return;
    }
    source->SetTime(static_cast<float>(time_));
    // A source that already plays is only moved, not started again.
    if (!source->isPlaying()) source->Play();
}

void VideoPlayer::ShowOnTarget() {
    if (RawImage* image = targetRawImage.get()) image->texture = texture();
}

// Negative speeds count as 0, so time never runs backwards through this factor; NaN and infinities
// also stand still.
float VideoPlayer::Speed() const {
    return std::isfinite(playbackSpeed) ? std::max(playbackSpeed, 0.0f) : 0.0f;
}

// The video's clock leads and the sound follows. Pitch is set each time, so a changed
// playbackSpeed reaches the sound; the source is moved only beyond the allowed drift, not for each
// small difference. Needs a clip, which prepared_ guarantees at the call.
void VideoPlayer::KeepAudioInStep() {
    AudioSource* source = RoutedSource();
    if (!source || !clip->audio() || source->clip != clip->audio() || !source->isPlaying()) return;
    source->pitch = Speed();
    if (std::abs(static_cast<double>(source->time()) - time_) > kAudioDrift)
        source->SetTime(static_cast<float>(time_));
}

void VideoPlayer::Advance(double seconds) {
    // The clip field was changed since the last call: this frame only resets the player, and the
    // new clip waits for Prepare or Play.
    if (!Bound()) {
        Rebind();
        return;
    }
    if (!clip || !prepared_ || !playing_) return;
    const double step = seconds * Speed();
    if (!std::isfinite(step)) return;
    time_ += step;
    const double length = clip->length();
    if (time_ + kVideoEndEpsilon < length) return;
    if (isLooping) {
        // Keeps what ran over: in a 10 s clip, 9.9 + 0.3 = 10.2 continues at 0.2. A step spanning
        // several rounds still lands inside the clip and reports one loop point.
        time_ = std::fmod(time_, length);
        // The end is met slightly early, so time_ may still be just below length, where fmod
        // leaves it. Without the reset the next frame would report the same end again.
        if (time_ + kVideoEndEpsilon >= length) time_ = 0.0;
    } else {
        // Stays prepared at the end, so frame() keeps giving the last frame and Play starts over
        // without a new preparation.
        time_ = length;
        playing_ = false;
        SyncAudio(false);
    }
    // Sent at the end of a clip that doesn't loop too, after the state is settled, so the callback
    // may change the player.
    if (loopPointReached) loopPointReached(*this);
}

void VideoPlayer::OnEnable() {
    // Joins the system before playing, since the system is what completes the preparation and
    // moves the clock.
    World::Current().System<VideoSystem>().Add(*this);
    if (playOnAwake && clip) Play();
}

void VideoPlayer::OnDisable() {
    // Disabling loses the position: a player enabled again starts from 0, and only if playOnAwake
    // is set or Play is called.
    Stop();
    if (auto* system = World::Current().FindSystem<VideoSystem>()) system->Remove(*this);
}

void VideoSystem::Add(VideoPlayer& player) {
    // A player listed twice would advance twice a frame.
    for (auto& p : players_)
        if (p == &player) return;
    players_.emplace_back(&player);
}

void VideoSystem::Remove(VideoPlayer& player) {
    std::erase_if(players_, [&](const Ref<VideoPlayer>& p) { return !p || p == &player; });
}

void VideoSystem::OnFrameBegin() {
    // Like audio, playback runs on the wall clock.
    const double dt = Time::unscaledDeltaTime();
    // A callback may add or remove players: walk by index over what is there now.
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (VideoPlayer* player = players_[i].get()) player->Advance(dt);
    // Refs whose player is gone are removed only after the walk, so this clean-up doesn't shift
    // the indices during it.
    std::erase_if(players_, [](const Ref<VideoPlayer>& p) { return !p; });
}

void VideoSystem::OnLoadsComplete() {
    // After every clock of the frame has moved, whatever order the systems run in, so a sound
    // track started here and its video start counting together.
    const std::uint64_t frame = Time::frameCount();
    for (std::size_t i = 0; i < players_.size(); ++i) {
        VideoPlayer* player = players_[i].get();
        // A player whose clip was changed after its Advance is left for the next one to reset.
        if (!player || !player->Bound()) continue;
        if (player->preparing_) {
            if (player->prepareFrame_ < frame) player->FinishPrepare();
        } else if (player->prepared_ && player->playing_) {
            player->KeepAudioInStep();
        }
    }
}

} // namespace engine

// The names are what text data uses for each value, so renaming one here breaks data that holds
// it.
REGISTER_TYPE_NAMED(engine::VideoAspectRatio, "VideoAspectRatio") {
    using engine::VideoAspectRatio;
    type.Enum({{"NoScaling", static_cast<int>(VideoAspectRatio::NoScaling)},
               {"FitVertically", static_cast<int>(VideoAspectRatio::FitVertically)},
               {"FitHorizontally", static_cast<int>(VideoAspectRatio::FitHorizontally)},
               {"FitInside", static_cast<int>(VideoAspectRatio::FitInside)},
               {"FitOutside", static_cast<int>(VideoAspectRatio::FitOutside)},
               {"Stretch", static_cast<int>(VideoAspectRatio::Stretch)}});
}

REGISTER_TYPE_NAMED(engine::VideoAudioOutputMode, "VideoAudioOutputMode") {
    using engine::VideoAudioOutputMode;
    type.Enum({{"None", static_cast<int>(VideoAudioOutputMode::None)},
               {"AudioSource", static_cast<int>(VideoAudioOutputMode::AudioSource)},
               {"Direct", static_cast<int>(VideoAudioOutputMode::Direct)}});
}

REGISTER_TYPE_NAMED(engine::VideoPlayer, "VideoPlayer") {
    using engine::VideoPlayer;
    // Written directly, without a setter, so a change shows only when a method or Advance next
    // checks Bound(). Loading goes through the FieldTraits specialisation above.
    type.Field("clip", &VideoPlayer::clip);
    type.Field("targetTexture", &VideoPlayer::targetTexture);
    type.Field("targetRawImage", &VideoPlayer::targetRawImage);
    type.Field("playOnAwake", &VideoPlayer::playOnAwake);
    type.Field("isLooping", &VideoPlayer::isLooping);
    type.Field("playbackSpeed", &VideoPlayer::playbackSpeed);
    type.Field("runInBackground", &VideoPlayer::runInBackground);
    type.Field("aspectRatio", &VideoPlayer::aspectRatio);
    type.Field("audioOutputMode", &VideoPlayer::audioOutputMode);
    // From here on values are computed by getters when asked for, while the fields above give
    // access to the members themselves.
    type.Property("isPrepared", [](const VideoPlayer& p) { return p.isPrepared(); });
    type.Property("isPlaying", [](const VideoPlayer& p) { return p.isPlaying(); });
    type.Property("isPaused", [](const VideoPlayer& p) { return p.isPaused(); });
    type.Property("time", [](const VideoPlayer& p) { return p.time(); });
    type.Property("frame", [](const VideoPlayer& p) { return p.frame(); });
    type.Property("frameCount", [](const VideoPlayer& p) { return p.frameCount(); });
    type.Property("length", [](const VideoPlayer& p) { return p.length(); });
    type.Property("width", [](const VideoPlayer& p) { return p.width(); });
    type.Property("height", [](const VideoPlayer& p) { return p.height(); });
    type.Property("texture", [](const VideoPlayer& p) { return p.texture(); });
    type.Operation("Prepare", &VideoPlayer::Prepare);
    type.Operation("Play", &VideoPlayer::Play);
    type.Operation("Pause", &VideoPlayer::Pause);
    type.Operation("Stop", &VideoPlayer::Stop);
}
