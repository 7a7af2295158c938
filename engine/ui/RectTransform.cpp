/*
 * Keeps a rectangle's anchors and its Transform in agreement. Sizes come from a recursion up the
 * parents' rects that reads no Transform. Places are written by SyncLayoutSelf, which also takes
 * in positions set from elsewhere by comparing with what it wrote last. SyncLayout runs that step
 * for an element's whole ancestor chain and SyncRectTree for a subtree, parents first in both. The
 * queries for corners, plane point and ray hit sync first, since they read the Transform.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The canvas on this very object that sizes and places it from the screen, if any.
const Canvas* DrivingCanvas(const SceneObject& object) {
    auto* canvas = object.GetComponent<Canvas>();
    return canvas && canvas->drivesLayout() ? canvas : nullptr;
}

} // namespace

RectTransform* ParentRect(const SceneObject& object) {
    SceneObject* parent = object.parent();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

// The parent's size and pivot as its children use them. A canvas that drives its layout takes
// precedence over the rect on the same object and puts the pivot at the centre. Empty means that
// this rect is a root.
std::optional<RectTransform::Frame> RectTransform::ParentFrame() const {
    SceneObject* parent = sceneObject().parent();
    if (!parent) return std::nullopt;
    if (const Canvas* canvas = DrivingCanvas(*parent)) return Frame{canvas->overlaySize(), {0.5f, 0.5f}};
    if (auto* rect = parent->GetComponent<RectTransform>()) return Frame{rect->size(), rect->pivot};
    return std::nullopt;
}

glm::vec2 RectTransform::size() const {
    if (const Canvas* canvas = DrivingCanvas(sceneObject())) return canvas->overlaySize();
    auto frame = ParentFrame();
    if (!frame) return sizeDelta;
    // A parent 400 wide with anchors 0.25 and 0.75 and a sizeDelta of -20 gives 400 * 0.5 - 20 =
    // 180.
    return frame->size * (anchorMax - anchorMin) + sizeDelta;
}

UiRect RectTransform::rect() const {
    const glm::vec2 s = size();
    const glm::vec2 p = DrivingCanvas(sceneObject()) ? glm::vec2(0.5f) : pivot;
    return {-p.x * s.x, -p.y * s.y, s.x, s.y};
}

// The result is in the parent's own space, whose origin is the parent's pivot. With a parent 400
// wide, its pivot at 0.5 and anchors 0.25 and 0.75, low is -100 and high 100; a pivot of 0 here
// then gives -100.
glm::vec2 RectTransform::AnchorReference() const {
    auto frame = ParentFrame();
    if (!frame) return glm::vec2(0.0f);
    const glm::vec2 parentMin = -frame->pivot * frame->size;
    const glm::vec2 low = parentMin + anchorMin * frame->size;
    const glm::vec2 high = parentMin + anchorMax * frame->size;
    return low + (high - low) * pivot;
}

void RectTransform::SyncLayoutSelf() const {
    const SceneObject& object = sceneObject();
    if (const Canvas* canvas = DrivingCanvas(object)) {
        canvas->ApplyOverlayPose();
        return;
    }
    // Still being built: the file's transform may come after the rect's fields.
    if (!object.scene()) return;
    const glm::vec2 reference = AnchorReference();
    Transform& t = transform();
    const glm::vec3 local = t.localPosition();
    const glm::vec2 xy(local);
    // Decides which side is newer. A pending SetAnchoredPosition wins; a first sync reads the
    // place off the Transform; later, an x or y unlike the last one stored here was set from
    // outside. That one is measured from the old reference, which held when it was written: with
    // lastReference_ at 50, a local x moved to 75 becomes anchored 25, and a new reference of 70
    // then puts it at 95.
    if (anchoredPending_)
        anchoredPending_ = false;
    else if (!synced_)
        anchored_ = xy - reference;
    else if (xy != lastLocal_)
        anchored_ = xy - lastReference_; // moved through the Transform since the last sync
    const glm::vec2 want = anchored_ + reference;
    if (want != xy) t.SetLocalPosition({want.x, want.y, local.z});
    // Remembered so that the next sync doesn't take this write for a move from outside.
    lastLocal_ = want;
    lastReference_ = reference;
    synced_ = true;
}

void RectTransform::SyncLayout() const {
    // Parents first: a child's place depends on its parent's size, its world pose on their poses.
    constexpr std::size_t kInline = 32;
    const RectTransform* inlineChain[kInline];
    std::vector<const RectTransform*> longChain;
    std::size_t depth = 0;
    for (const SceneObject* at = &sceneObject(); at; at = at->parent()) {
        if (auto* rect = at->GetComponent<RectTransform>()) {
            if (depth < kInline) {
                inlineChain[depth] = rect;
            } else {
                // The 33rd rect moves the chain to the heap: the first 32 are copied once, later
                // ones appended.
                if (longChain.empty()) longChain.assign(inlineChain, inlineChain + kInline);
                longChain.push_back(rect);
            }
            ++depth;
        } else if (const Canvas* canvas = DrivingCanvas(*at)) {
            canvas->ApplyOverlayPose();
        }
    }
    const RectTransform* const* chain = longChain.empty() ? inlineChain : longChain.data();
    // The chain was gathered from the element upwards, so it is walked backwards.
    for (std::size_t i = depth; i-- > 0;)
        chain[i]->SyncLayoutSelf();
}

glm::vec2 RectTransform::anchoredPosition() const {
    SyncLayoutSelf();
    return anchored_;
}

// The pending flag makes the sync keep this value instead of reading one back from the Transform.
// With no scene yet, the sync returns early and the flag waits.
void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    anchored_ = position;
    anchoredPending_ = true;
    SyncLayoutSelf();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float newSize) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    auto frame = ParentFrame();
    const float spanned = frame ? frame->size[i] * (anchorMax[i] - anchorMin[i]) : 0.0f;
    // With 400 spanned and a newSize of 300, sizeDelta becomes -100, and size() gives 300 again.
    sizeDelta[i] = newSize - spanned;
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    SyncLayout();
    const UiRect r = rect();
    const glm::mat4 m = transform().localToWorldMatrix();
    const glm::vec2 lo = r.min(), hi = r.max();
    const glm::vec2 local[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    std::array<glm::vec3, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = glm::vec3(m * glm::vec4(local[i], 0.0f, 1.0f));
    return out;
}

std::optional<UiRect> RectTransform::ScreenRect() const {
    const Canvas* root = rootCanvas();
    if (!root || !root->drivesLayout()) return std::nullopt;
    const auto corners = GetWorldCorners();
    glm::vec2 lo(corners[0]), hi(corners[0]);
    for (const auto& c : corners) {
        lo = glm::min(lo, glm::vec2(c));
        hi = glm::max(hi, glm::vec2(c));
    }
    return UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec3 RectTransform::WorldPlanePoint() const {
    SyncLayout();
    return transform().position();
}

glm::vec3 RectTransform::WorldNormal() const {
    return transform().forward();
}

std::optional<RectTransform::RayHit> RectTransform::IntersectRay(const glm::vec3& origin,
                                                                 const glm::vec3& direction) const {
    SyncLayout();
    const glm::mat4 m = transform().localToWorldMatrix();
    // A zero scale (an element shrunk away) has no area to hit.
    if (!(std::abs(glm::determinant(m)) > 1e-12f)) return std::nullopt;
    const glm::mat4 inverse = glm::inverse(m);
    const glm::vec3 o(inverse * glm::vec4(origin, 1.0f));
    const glm::vec3 d(inverse * glm::vec4(direction, 0.0f));
    if (std::abs(d.z) < 1e-9f) return std::nullopt;
    // The local plane is z = 0; an affine map keeps the ray's parameter.
    const float t = -o.z / d.z;
    // A plane behind the origin is no hit; the negated test also drops a NaN.
    if (!(t >= 0.0f)) return std::nullopt;
    if (!rect().Contains(glm::vec2(o + t * d))) return std::nullopt;
    // The direction needn't be a unit vector: t = 3 along a direction of length 2 is a distance of
    // 6.
    return RayHit{origin + t * direction, t * glm::length(direction)};
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* canvas = CanvasOf(sceneObject());
    return canvas ? canvas->rootCanvas() : nullptr;
}

// Skips an inactive branch whole. Each parent is synced before its children, as SyncLayoutSelf
// requires.
void SyncRectTree(const SceneObject& root) {
    if (!root.activeInHierarchy()) return;
    if (auto* rect = root.GetComponent<RectTransform>())
        rect->SyncLayoutSelf();
    else if (auto* canvas = root.GetComponent<Canvas>())
        canvas->ApplyOverlayPose();
    for (auto& child : root.children())
        SyncRectTree(*child);
}

REGISTER_TYPE(RectTransform) {
    type.Field("anchorMin", &RectTransform::anchorMin);
    type.Field("anchorMax", &RectTransform::anchorMax);
    type.Field("pivot", &RectTransform::pivot);
    type.Field("sizeDelta", &RectTransform::sizeDelta);
    // Through the setter, so that an anchored position in the file wins over its transform.
    FieldInfo anchored;
    anchored.name = "anchoredPosition";
    // self is taken as a Component pointer first, so that is what the caller has to pass.
    anchored.load = [](void* self, const nlohmann::json& value, LoadContext& context) {
        glm::vec2 position(0.0f);
        std::string error = FieldTraits<glm::vec2>::Load(position, value, context);
        if (error.empty())
            static_cast<RectTransform*>(static_cast<Component*>(self))->SetAnchoredPosition(position);
        return error;
    };
    anchored.text = [](const void* self) {
        auto* rect = static_cast<const RectTransform*>(static_cast<const Component*>(self));
        return FieldTraits<glm::vec2>::Text(rect->anchoredPosition());
    };
    TypeOf<RectTransform>().fields.push_back(std::move(anchored));
    type.Property("size", [](const RectTransform& rect) { return rect.size(); });
}

} // namespace engine
