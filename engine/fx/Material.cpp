/*
 * Stores texture offsets and scales per property name, with loading from JSON and printing as
 * text. Reads of a property that was never set fall back to a neutral value, so the maps hold just
 * what was set.
 */
#include "engine/fx/Material.h"

namespace engine {
namespace {

glm::vec2 Lookup(const TextureVectors& vectors, std::string_view property, glm::vec2 fallback) {
    auto it = vectors.find(property);
    return it == vectors.end() ? fallback : it->second;
}

} // namespace

std::string FieldTraits<TextureVectors>::Load(TextureVectors& field, const nlohmann::json& value,
                                              LoadContext& context) {
    if (!value.is_object()) return "expected an object of texture properties, got " + JsonKind(value);
    // Loading replaces the earlier entries instead of merging. If an entry fails, those read
    // before it stay in the field.
    field.clear();
    for (auto& [property, vector] : value.items()) {
        glm::vec2 v;
        // The property name is put before the error to show which entry was wrong.
        if (std::string error = FieldTraits<glm::vec2>::Load(v, vector, context); !error.empty())
            return property + ": " + error;
        field.emplace(property, v);
    }
    return {};
}

std::string FieldTraits<TextureVectors>::Text(const TextureVectors& field) {
    std::string out = "{";
    // The length is 1 while the text is just the opening brace, so the first entry gets no comma;
    // an empty map gives "{}".
    for (auto& [property, vector] : field)
        out += (out.size() > 1 ? ", " : "") + property + ": " + FieldTraits<glm::vec2>::Text(vector);
    return out + "}";
}

glm::vec2 Material::GetTextureOffset(std::string_view property) const {
    return Lookup(textureOffsets, property, glm::vec2(0.0f));
}

void Material::SetTextureOffset(std::string_view property, glm::vec2 offset) {
    textureOffsets.insert_or_assign(std::string(property), offset);
}

glm::vec2 Material::GetTextureScale(std::string_view property) const {
    // The default scale is 1, not 0, so an unset property leaves texture coordinates unscaled.
    return Lookup(textureScales, property, glm::vec2(1.0f));
}

void Material::SetTextureScale(std::string_view property, glm::vec2 scale) {
    textureScales.insert_or_assign(std::string(property), scale);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::Material, "Material") {
    using engine::Material;
    type.Field("name", &Material::name);
    type.Field("color", &Material::color);
    type.Field("mainTexture", &Material::mainTexture);
    type.Field("unlit", &Material::unlit);
    type.Field("textureOffsets", &Material::textureOffsets);
    type.Field("textureScales", &Material::textureScales);
    // Exposed through a getter because the offset is computed by a method, not held in a field.
    type.Property("mainTextureOffset", [](const Material& m) { return m.mainTextureOffset(); });
}
