// The animator's pose: each frame the parts its clips name go back to their rest poses, the
// playing states' clips apply over them (blended by transition progress and layer weight), and
// the look-at turns body, neck and head over that.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/fx/Renderer.h"
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr std::uint32_t PoseChannelBit(ClipChannel c) {
    return 1u << static_cast<unsigned>(c);
}
constexpr std::uint32_t kPosePositionBits = PoseChannelBit(ClipChannel::PositionX) |
                                            PoseChannelBit(ClipChannel::PositionY) |
                                            PoseChannelBit(ClipChannel::PositionZ);
constexpr std::uint32_t kPoseRotationBits = PoseChannelBit(ClipChannel::RotationX) |
                                            PoseChannelBit(ClipChannel::RotationY) |
                                            PoseChannelBit(ClipChannel::RotationZ);
constexpr std::uint32_t kPoseScaleBits = PoseChannelBit(ClipChannel::ScaleX) |
                                         PoseChannelBit(ClipChannel::ScaleY) |
                                         PoseChannelBit(ClipChannel::ScaleZ);
constexpr std::uint32_t kPoseColorBits =
    PoseChannelBit(ClipChannel::ColorR) | PoseChannelBit(ClipChannel::ColorG) |
    PoseChannelBit(ClipChannel::ColorB) | PoseChannelBit(ClipChannel::ColorA);

constexpr std::size_t kPoseChannels = kClipChannelCount;

std::size_t PoseSlot(int part, ClipChannel channel) {
    return static_cast<std::size_t>(part) * kPoseChannels + static_cast<std::size_t>(channel);
}

Material* PoseMaterial(SceneObject& object) {
    Renderer* renderer = object.GetComponent<Renderer>();
    return renderer ? &renderer->material() : nullptr;
}

// The first descendant with that name, depth first.
SceneObject* FindLookAtBone(const SceneObject& root, std::string_view name) {
    for (const auto& child : root.children()) {
        if (child->name() == name && !child->destroyRequested()) return child.get();
        if (SceneObject* found = FindLookAtBone(*child, name)) return found;
    }
    return nullptr;
}

float LookYawOf(const glm::vec3& v) {
    return glm::degrees(std::atan2(v.x, v.z));
}
float LookPitchOf(const glm::vec3& v) {
    return glm::degrees(std::asin(std::clamp(v.y / std::max(glm::length(v), 1e-6f), -1.0f, 1.0f)));
}
float LookWrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    return (a < 0.0f ? a + 360.0f : a) - 180.0f;
}

} // namespace

std::size_t Animator::poseMemoryBytes() const {
    std::size_t bytes = parts_.capacity() * sizeof(AnimatedPart) + bindings_.capacity() * sizeof(ClipBinding);
    for (const ClipBinding& b : bindings_)
        bytes += b.parts.capacity() * sizeof(int);
    bytes += (pose_.capacity() + layerPose_.capacity() + activeWeight_.capacity()) * sizeof(float);
    bytes += layerMask_.capacity() + activeValue_.capacity();
    return bytes;
}

std::vector<std::string> Animator::MissingClipParts() const {
    std::vector<std::string> missing;
    if (!controller) return missing;
    std::vector<const AnimationClip*> seen;
    for (const AnimatorLayer& layer : controller->layers)
        for (const AnimatorState& state : layer.states) {
            const AnimationClip* clip = state.clip.get();
            if (!clip || std::find(seen.begin(), seen.end(), clip) != seen.end()) continue;
            seen.push_back(clip);
            for (const ClipCurve& curve : clip->curves)
                if (!curve.part.empty() && !sceneObject().FindChild(curve.part))
                    missing.push_back(clip->file + ": " + curve.place + ": no part '" + curve.part +
                                      "' under '" + sceneObject().path() + "'");
        }
    return missing;
}

int Animator::PartOf(SceneObject* object) {
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].object.get() == object) return static_cast<int>(i);
    AnimatedPart part;
    part.object = Ref<SceneObject>(object);
    const Transform& t = object->transform();
    part.restPosition = t.localPosition();
    part.restRotation = t.localRotation();
    part.restScale = t.localScale();
    if (Material* m = PoseMaterial(*object)) part.restColor = m->color;
    parts_.push_back(part);
    return static_cast<int>(parts_.size() - 1);
}

const Animator::ClipBinding& Animator::Bind(const AnimationClip& clip) {
    for (const ClipBinding& b : bindings_)
        if (b.clip.get() == &clip) return b;
    ClipBinding binding;
    for (const auto& layer : built_->layers)
        for (const AnimatorState& s : layer.states)
            if (s.clip.get() == &clip) binding.clip = s.clip;
    for (const ClipCurve& curve : clip.curves) {
        SceneObject* object = curve.part.empty() ? &sceneObject() : sceneObject().FindChild(curve.part);
        if (!object) {
            WarnOnce(clip.file + ": " + curve.place + ": no part '" + curve.part + "' under the animator");
            binding.parts.push_back(-1);
            continue;
        }
        const int part = PartOf(object);
        parts_[static_cast<std::size_t>(part)].channels |= PoseChannelBit(curve.channel);
        binding.parts.push_back(part);
    }
    bindings_.push_back(std::move(binding));
    return bindings_.back();
}

// What other code set since the animator last posed a part becomes that part's rest pose.
void Animator::TakeRestPoses() {
    for (AnimatedPart& p : parts_) {
        if (!p.posed || !p.object) continue;
        const Transform& t = p.object->transform();
        if (t.localPosition() != p.wrotePosition) p.restPosition = t.localPosition();
        if (t.localRotation() != p.wroteRotation) p.restRotation = t.localRotation();
        if (t.localScale() != p.wroteScale) p.restScale = t.localScale();
        if (p.channels & kPoseColorBits)
            if (Material* m = PoseMaterial(*p.object); m && m->color != p.wroteColor) p.restColor = m->color;
    }
}

void Animator::AddStatePose(const AnimatorState& state, double normalizedTime, float weight) {
    if (!state.clip || weight <= 0.0f) return;
    const ClipBinding& binding = Bind(*state.clip);
    const AnimationClip& clip = *binding.clip;
    const float t = clip.WrapTime(normalizedTime * static_cast<double>(state.length));
    for (std::size_t c = 0; c < clip.curves.size(); ++c) {
        const int part = binding.parts[c];
        if (part < 0) continue;
        const ClipCurve& curve = clip.curves[c];
        const float value = curve.curve.Evaluate(t);
        const AnimatedPart& p = parts_[static_cast<std::size_t>(part)];
        float delta = value;
        switch (curve.channel) {
        case ClipChannel::ScaleX:
        case ClipChannel::ScaleY:
        case ClipChannel::ScaleZ:
            delta = value - 1.0f;
            break;
        case ClipChannel::ColorR:
        case ClipChannel::ColorG:
        case ClipChannel::ColorB:
        case ClipChannel::ColorA:
            delta =
                value - p.restColor[static_cast<int>(curve.channel) - static_cast<int>(ClipChannel::ColorR)];
            break;
        case ClipChannel::Active: {
            const auto i = static_cast<std::size_t>(part);
            if (weight > activeWeight_[i]) {
                activeWeight_[i] = weight;
                activeValue_[i] = value >= 0.5f ? 1 : 0;
            }
            continue;
        }
        default:
            break;
        }
        const std::size_t slot = PoseSlot(part, curve.channel);
        layerPose_[slot] += weight * delta;
        layerMask_[slot] = 1;
    }
}

bool Animator::PosesParts() const {
    return hasClips_ || !parts_.empty();
}

void Animator::ApplyPose() {
    // Bind first: binding may add parts.
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const AnimatorLayer& layer = built_->layers[l];
        const LayerRun& run = layers_[l];
        if (const auto& clip = layer.states[static_cast<std::size_t>(run.current.state)].clip) Bind(*clip);
        if (run.inTransition)
            if (const auto& clip = layer.states[static_cast<std::size_t>(run.next.state)].clip) Bind(*clip);
    }
    TakeRestPoses();
    const std::size_t slots = parts_.size() * kPoseChannels;
    pose_.assign(slots, 0.0f);
    activeWeight_.assign(parts_.size(), 0.0f);
    activeValue_.assign(parts_.size(), 0);

    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const AnimatorLayer& layer = built_->layers[l];
        const LayerRun& run = layers_[l];
        const float weight = l == 0 ? 1.0f : run.weight;
        if (weight <= 0.0f) continue;
        layerPose_.assign(slots, 0.0f);
        layerMask_.assign(slots, 0);
        const float progress =
            run.inTransition ? std::min(1.0f, run.transitionElapsed / run.transitionDuration) : 0.0f;
        AddStatePose(layer.states[static_cast<std::size_t>(run.current.state)], run.current.time,
                     (1.0f - progress) * weight);
        if (run.inTransition)
            AddStatePose(layer.states[static_cast<std::size_t>(run.next.state)], run.next.time,
                         progress * weight);
        // Layer poses were added with the layer's weight: a layer over what lies below replaces
        // that share of it on the channels it drives.
        for (std::size_t i = 0; i < slots; ++i)
            if (layerMask_[i]) pose_[i] = pose_[i] * (1.0f - weight) + layerPose_[i];
    }

    for (std::size_t i = 0; i < parts_.size(); ++i) {
        AnimatedPart& p = parts_[i];
        if (!p.object || p.object->destroyRequested()) continue;
        const float* d = &pose_[i * kPoseChannels];
        Transform& t = p.object->transform();
        if (p.channels & kPosePositionBits) t.SetLocalPosition(p.restPosition + glm::vec3(d[0], d[1], d[2]));
        if (p.channels & kPoseRotationBits)
            t.SetLocalRotation(p.restRotation * math::Euler(d[3], d[4], d[5]));
        if (p.channels & kPoseScaleBits)
            t.SetLocalScale(p.restScale * (glm::vec3(1.0f) + glm::vec3(d[6], d[7], d[8])));
        if (p.channels & kPoseColorBits)
            if (Material* m = PoseMaterial(*p.object))
                m->color = p.restColor + glm::vec4(d[10], d[11], d[12], d[13]);
        if (activeWeight_[i] > 0.0f && p.object->activeSelf() != (activeValue_[i] != 0))
            p.object->SetActive(activeValue_[i] != 0);
    }
}

void Animator::ApplyLookAt(float deltaTime) {
    if (!lookAtBonesFound_) {
        if (lookAtWeight_.weight <= 0.0f) return; // figures that never look are never searched
        lookAtBonesFound_ = true;
        const std::string* paths[3] = {&bodyBone, &neckBone, &headBone};
        const char* names[3] = {"Spine", "Neck", "Head"};
        for (int i = 0; i < 3; ++i) {
            SceneObject* bone = paths[i]->empty() ? FindLookAtBone(sceneObject(), names[i])
                                                  : sceneObject().FindChild(*paths[i]);
            if (!bone && !paths[i]->empty()) WarnOnce("look-at: no bone '" + *paths[i] + "'");
            if (!bone) continue;
            lookAtParts_[i] = PartOf(bone);
            parts_[static_cast<std::size_t>(lookAtParts_[i])].channels |= kPoseRotationBits;
        }
    }
    const int headPart = lookAtParts_[2];
    if (headPart < 0) return;
    Transform& head = parts_[static_cast<std::size_t>(headPart)].object->transform();
    const float weight = std::clamp(lookAtWeight_.weight, 0.0f, 1.0f);

    glm::vec2 goal(0.0f);
    const glm::quat root = sceneObject().transform().rotation();
    const glm::quat toRoot = glm::inverse(root);
    const glm::vec3 toTarget = lookAtPosition_ - head.position();
    if (weight > 0.0f && glm::length(toTarget) > 1e-5f) {
        const glm::vec3 facing = toRoot * (head.rotation() * lookAtForward);
        const glm::vec3 wanted = toRoot * toTarget;
        const float limit = 180.0f * (1.0f - std::clamp(lookAtWeight_.clamp, 0.0f, 1.0f));
        goal.x = std::clamp(LookWrapDegrees(LookYawOf(wanted) - LookYawOf(facing)), -limit, limit);
        goal.y = std::clamp(LookPitchOf(wanted) - LookPitchOf(facing), -limit / 2.0f, limit / 2.0f);
    }
    lookAtTurn_ += (goal - lookAtTurn_) * (1.0f - std::exp(-lookAtResponsiveness * std::abs(deltaTime)));
    const glm::vec2 turn = lookAtTurn_ * weight;
    if (weight <= 0.0f) return;

    const bool hasBody = lookAtParts_[0] >= 0, hasNeck = lookAtParts_[1] >= 0;
    const float body = hasBody ? std::max(0.0f, lookAtWeight_.body) : 0.0f;
    const float headShare = std::max(0.0f, lookAtWeight_.head);
    const float total = body + headShare;
    if (total <= 0.0f) return;
    const float yawShares[3] = {body / total, hasNeck ? headShare / total / 2 : 0.0f,
                                hasNeck ? headShare / total / 2 : headShare / total};
    const float pitchShares[3] = {0.0f, hasNeck ? 0.5f : 0.0f, hasNeck ? 0.5f : 1.0f};
    const glm::vec3 up = root * math::Up;
    for (int i = 0; i < 3; ++i) {
        if (lookAtParts_[i] < 0) continue;
        Transform& bone = parts_[static_cast<std::size_t>(lookAtParts_[i])].object->transform();
        bone.SetRotation(math::AngleAxis(turn.x * yawShares[i], up) * bone.rotation());
        const glm::vec3 forward = head.rotation() * lookAtForward;
        glm::vec3 right = glm::cross(up, forward);
        if (glm::length(right) < 1e-5f) continue;
        right = glm::normalize(right);
        bone.SetRotation(math::AngleAxis(-turn.y * pitchShares[i], right) * bone.rotation());
    }
}

void Animator::ReleaseParts() {
    for (AnimatedPart& p : parts_) {
        if (!p.object || !p.posed) continue;
        Transform& t = p.object->transform();
        t.SetLocalPosition(p.restPosition);
        t.SetLocalRotation(p.restRotation);
        t.SetLocalScale(p.restScale);
        if (p.channels & kPoseColorBits)
            if (Material* m = PoseMaterial(*p.object)) m->color = p.restColor;
    }
    parts_.clear();
    bindings_.clear();
    lookAtBonesFound_ = false;
    lookAtParts_[0] = lookAtParts_[1] = lookAtParts_[2] = -1;
    lookAtTurn_ = glm::vec2(0.0f);
}

void Animator::RememberPose() {
    for (AnimatedPart& p : parts_) {
        if (!p.object) continue;
        const Transform& t = p.object->transform();
        p.wrotePosition = t.localPosition();
        p.wroteRotation = t.localRotation();
        p.wroteScale = t.localScale();
        if (p.channels & kPoseColorBits)
            if (Material* m = PoseMaterial(*p.object)) p.wroteColor = m->color;
        p.posed = true;
    }
}

} // namespace engine
