#pragma once
// The VR loading scene: a splash picture and a level-name card for the destination parked in
// GameData::NextScene, an optional voice-over, and an asynchronous load behind a world-space bar.
// The destination takes over only once both the load and the voice-over are done, after a short
// fade to black.

#include "app/core/SceneName.h"

#include "engine/core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class AsyncOperation;
class AudioSource;
class Camera;
class Canvas;
class CanvasGroup;
class Image;
} // namespace engine

class TweenAnimDirector;
class WSUIScreen_LoadingBar;

class VRLoading_Controller : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> MainCamera;
    engine::Ref<engine::Canvas> WorldSpaceCanvas;
    engine::Ref<WSUIScreen_LoadingBar> loadingBar;
    engine::Ref<engine::CanvasGroup> faderCG;
    engine::Ref<engine::Image> Splash;
    std::vector<std::string> SplashSprites;
    std::vector<std::string> SplashSprites_FullBook;
    std::vector<engine::Ref<TweenAnimDirector>> LevelNameShowAnimDirectors;
    std::vector<engine::Ref<TweenAnimDirector>> LevelNameShowAnimDirectors_FullBook;
    std::vector<engine::Ref<engine::CanvasGroup>> LevelNameCanvasGroups;
    std::vector<engine::Ref<engine::CanvasGroup>> LevelNameCanvasGroups_FullBook;
    std::vector<engine::Ref<engine::AudioSource>> LoadingAudio;
    std::vector<engine::Ref<engine::AudioSource>> LoadingAudio_FullBook;
    SceneName TestLoadScene = SceneName::None;
    int TEST_SplashIndex = -1;

    // State, readable by checks.
    int splashIndex = -1;
    bool knowStartingAngle = false;
    bool isPlayignAudio = false;
    bool isFullBook = false;

    // The splash index of a destination: its place in the full-book arrays, or -1.
    static int SplashIndexOf(SceneName destination);

    void Start() override;
    void Update() override;

    void Init();
    void StartShowSequence();
    // The load may be absent (nothing to load): the bar ran to full on its own.
    void CompleteLevelLoad(std::shared_ptr<engine::AsyncOperation> asyncLoad);

private:
    engine::Sequence ShowSequence();
    engine::Sequence CompleteSequence(std::shared_ptr<engine::AsyncOperation> asyncLoad);
    engine::CanvasGroup* Card() const;
    TweenAnimDirector* CardTweens() const;
    engine::AudioSource* VoiceOver() const;
    std::string Where() const;

    engine::SequenceHandle showSequence_;
    engine::SequenceHandle completeSequence_;
};
