#include "engine/platform/Preferences.h"

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <vector>

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Save writes this number and ParseEntries demands it, so raising it makes existing files count as
// corrupt unless the old format is still accepted.
constexpr int kFormat = 1;

using EntryMap = std::map<std::string, std::variant<int, float, std::string>, std::less<>>;

// Only collects the first error: the message of a parse error names its line and column.
class ErrorSax final : public nlohmann::json_sax<json> {
public:
    std::string message;

    // The value events return true only to keep the parser going until it meets the error.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        std::string_view what = ex.what();
        auto at = what.find("at line ");
        message = at == std::string_view::npos ? std::string(what) : std::string(what.substr(at + 3));
        // False stops the parse, so a later error cannot overwrite this message.
        return false;
    }
};

// Parses the text a second time, just for the message, because the parse in ParseEntries reports
// failure without a reason.
std::string JsonErrorOf(const std::string& text) {
    ErrorSax sax;
    json::sax_parse(text, &sax);
    return sax.message.empty() ? "not valid JSON" : sax.message;
}

// Writes the key as a JSON string so that quotes and control characters in it are escaped in the
// log: the key volume gives entries."volume".
std::string Quoted(const std::string& key) {
    return "entries." + json(key).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Shortened(std::string text) {
    constexpr std::size_t kMax = 80;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

// One entry's value, or what is wrong with it (a phrase that follows the entry's name).
std::optional<EntryMap::mapped_type> ParseEntry(const json& entry, std::string& problem) {
    // Exactly one member is required, which also makes the begin() below valid.
    if (!entry.is_object() || entry.size() != 1) {
        problem = " must be an object with one of \"int\", \"float\" or \"string\"";
        return std::nullopt;
    }
    const auto only = entry.begin();
    const std::string& type = only.key();
    const json& value = only.value();
    if (type == "int") {
        // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed 64-bit
        // number would be -1 and pass the range test.
        const bool fits = value.is_number_integer() &&
                          (value.is_number_unsigned()
                               ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                               : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                     value.get<std::int64_t>() <= std::numeric_limits<int>::max());
        if (fits) return static_cast<int>(value.get<std::int64_t>());
        problem = ".int is not a 32-bit whole number";
    } else if (type == "float") {
        // Whole numbers are accepted too, so 2 loads as 2.0. The range is tested before the cast
        // because 1e39, for example, does not fit a float.
        if (value.is_number() && std::abs(value.get<double>()) <= std::numeric_limits<float>::max())
            return static_cast<float>(value.get<double>());
        problem = ".float is not a number in float range";
    } else if (type == "string") {
        if (value.is_string()) return value.get<std::string>();
        problem = ".string is not a string";
    } else {
        problem = " has unknown type \"" + type + "\"";
    }
    return std::nullopt;
}

// The store's entries from the file's text, or an error saying where the text is wrong. An entry
// that cannot be read is left out and described in `dropped`; the others are kept.
std::optional<EntryMap> ParseEntries(const std::string& text, std::string& error,
                                     std::vector<std::string>& dropped) {
    json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = JsonErrorOf(text);
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "the top level is not an object";
        return std::nullopt;
    }
    auto format = doc.find("format");
    // Must be an integer in the file: 1.0 is refused.
    if (format == doc.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormat) {
        error = "\"format\" is not 1";
        return std::nullopt;
    }
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_object()) {
        error = "\"entries\" is missing or not an object";
        return std::nullopt;
    }

    EntryMap result;
    for (auto& [key, entry] : entries->items()) {
        std::string problem;
        if (auto value = ParseEntry(entry, problem))
            result.emplace(key, std::move(*value));
        else
            dropped.push_back(Quoted(key) + problem + " (" + Shortened(entry.dump()) + ")");
    }
    return result;
}

// A name next to `file` that is not taken yet: "<file>.corrupt", then "<file>.corrupt.2", ...
fs::path CorruptName(const fs::path& file) {
    fs::path candidate = fs::path(file).concat(".corrupt");
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = fs::path(file).concat(".corrupt." + std::to_string(n));
    return candidate;
}

// Renaming keeps the bad content for inspection and frees the name for the next Save. If the
// rename fails, the file stays where it is and loading still goes on with defaults.
void MoveAside(const fs::path& file, const std::string& problem) {
    const fs::path aside = CorruptName(file);
    std::error_code ec;
    fs::rename(file, aside, ec);
    const std::string outcome =
        ec ? "could not move it aside (" + ec.message() + ")" : "moved aside to " + aside.string();
    Log::Error("Preferences file " + file.string() + " is " + problem + "; " + outcome + ", using defaults");
}

} // namespace

std::optional<Preferences> Preferences::ReadStored(const fs::path& file, std::string& error) {
    Preferences stored;
    stored.file_ = file;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return stored;
    auto text = ReadWholeFile(file, error);
    if (!text) return std::nullopt;
    std::vector<std::string> dropped;
    auto entries = ParseEntries(*text, error, dropped);
    if (!entries) return std::nullopt;
    stored.entries_ = std::move(*entries);
    return stored;
}

Preferences Preferences::Open(fs::path file) {
    Preferences prefs;
    prefs.file_ = std::move(file);

    // A temporary file left beside it by a process that died is a save that never reached its
    // rename: never a record, so it goes at start. Another live process's is its save in progress.
    std::error_code ec;
    for (const fs::path& stale : StaleAtomicWriteTemps(prefs.file_))
        fs::remove(stale, ec);
    if (!fs::exists(fs::symlink_status(prefs.file_, ec))) return prefs;

    std::string why;
    auto text = ReadWholeFile(prefs.file_, why);
    if (!text) {
        MoveAside(prefs.file_, "unreadable (" + why + ")");
        return prefs;
    }
    std::string error;
    std::vector<std::string> dropped;
    if (auto entries = ParseEntries(*text, error, dropped))
        prefs.entries_ = std::move(*entries);
    else
        MoveAside(prefs.file_, "corrupt (" + error + ")");
    for (const std::string& entry : dropped)
        Log::Error("Preferences file " + prefs.file_.string() + ": " + entry +
                   "; dropped, the other entries kept");
    return prefs;
}

Preferences& Preferences::Current() {
    static Preferences current;
    return current;
}

void Preferences::SetCurrent(Preferences prefs) {
    Current() = std::move(prefs);
}

namespace {
template <typename T>
constexpr const char* TypeName() {
    if constexpr (std::is_same_v<T, int>)
        return "an int";
    else if constexpr (std::is_same_v<T, float>)
        return "a float";
    else
        return "a string";
}
} // namespace

// Null means either a missing key or a value of another type, and only the second is logged. Types
// are not converted: a stored int read as a float gives the fallback.
template <typename T>
const T* Preferences::Find(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const T* value = std::get_if<T>(&it->second);
    // Said once per key: the next Set of another type replaces the stored value.
    if (!value && misreadKeys_.emplace(it->first).second) {
        const char* held =
            std::visit([](const auto& v) { return TypeName<std::decay_t<decltype(v)>>(); }, it->second);
        Log::Error("Preferences: key \"" + it->first + "\" holds " + held + ", read as " + TypeName<T>() +
                   "; using the fallback");
    }
    return value;
}

// Replaces the type along with the value, so a key can go from int to string.
void Preferences::Set(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        entries_.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

int Preferences::GetInt(std::string_view key, int fallback) const {
    const int* value = Find<int>(key);
    return value ? *value : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    const float* value = Find<float>(key);
    return value ? *value : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(fallback);
}

void Preferences::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void Preferences::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; such a value would be written as null, and the entry dropped at
    // the next Open. A value stored earlier under the key is kept.
    if (!std::isfinite(value)) {
        Log::Error("Preferences: float for key \"" + std::string(key) + "\" is not finite; not stored");
        return;
    }
    Set(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

// True for a value of any type, so a getter of another type can still return its fallback.
bool Preferences::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

// Deleting an absent key does nothing. The file keeps the entry until the next Save.
void Preferences::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
}

void Preferences::DeleteAll() {
    entries_.clear();
}

bool Preferences::Save() const {
    if (!saving_) return false;
    if (file_.empty()) {
        Log::Error("Preferences not saved: the store has no file");
        return false;
    }
    json entries = json::object();
    for (const auto& [key, value] : entries_) {
        if (const int* i = std::get_if<int>(&value))
            entries[key] = {{"int", *i}};
        else if (const float* f = std::get_if<float>(&value))
            entries[key] = {{"float", static_cast<double>(*f)}};
        else
            entries[key] = {{"string", std::get<std::string>(value)}};
    }
    const json doc = {{"format", kFormat}, {"entries", std::move(entries)}};
    // Invalid UTF-8 in a string is replaced rather than thrown on.
    const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    std::string error;
    if (!WriteFileAtomically(file_, text, error)) {
        Log::Error("Preferences could not be saved to " + file_.string() + ": " + error);
        return false;
    }
    return true;
}

} // namespace engine
