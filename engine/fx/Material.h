#pragma once
// A material: a colour, an optional main texture (by the name of a generated texture, see
// engine/render/Textures.h) and per-texture-property offsets and scales ("_MainTex"). Renderers
// hold materials by shared pointer; see Renderer for which changes are shared.

#include "engine/math/Types.h"
#include "engine/scene/Registry.h"

#include <map>
#include <string>
#include <string_view>

namespace engine {

using TextureVectors = std::map<std::string, glm::vec2, std::less<>>;

template <>
struct FieldTraits<TextureVectors> {
    static std::string Load(TextureVectors& field, const nlohmann::json& value, LoadContext& context);
    static std::string Text(const TextureVectors& field);
};

struct Material {
    static constexpr std::string_view kMainTexture = "_MainTex";

    std::string name;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string mainTexture;       // empty: the colour alone
    bool unlit = false;            // drawn in its colour without the scene's lights (screens, glows)
    TextureVectors textureOffsets; // by property; a property not listed has offset (0, 0)
    TextureVectors textureScales;  // by property; a property not listed has scale (1, 1)

    glm::vec2 GetTextureOffset(std::string_view property) const;
    void SetTextureOffset(std::string_view property, glm::vec2 offset);
    glm::vec2 GetTextureScale(std::string_view property) const;
    void SetTextureScale(std::string_view property, glm::vec2 scale);
    glm::vec2 mainTextureOffset() const { return GetTextureOffset(kMainTexture); }
    void SetMainTextureOffset(glm::vec2 offset) { SetTextureOffset(kMainTexture, offset); }
};

} // namespace engine
