#pragma once
// The preference store: typed key-value pairs kept in memory and saved to one JSON file.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Preferences {
public:
    static constexpr std::string_view kFileName = "preferences.json";

    // A store with no file: values live only in memory and Save() reports that it cannot save.
    Preferences() = default;

    // Loads `file`. A missing file gives an empty store; an unreadable or corrupt one is moved aside
    // (to "<file>.corrupt", numbered when taken), reported in one log line, and the store starts empty.
    // An entry that cannot be read is dropped with one log line of its own; the others are kept.
    static Preferences Open(std::filesystem::path file);

    // What `file` holds now, read without touching it or logging: for checks that the saves
    // reached the disk. A missing file is an empty store; null, with why in `error`, when the file
    // cannot be read or is corrupt.
    static std::optional<Preferences> ReadStored(const std::filesystem::path& file, std::string& error);

    // The store the app reads and writes; Platform::Configure opens it in the persistent-data folder.
    static Preferences& Current();
    static void SetCurrent(Preferences prefs);

    // A key holding another type reads as the fallback, said in one log line per key.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;

    void SetInt(std::string_view key, int value);
    // JSON has no NaN or infinity, so such a value is refused with a log line.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the whole store to its file atomically; a failure is logged and returns false.
    bool Save() const;
    // From now on Save writes nothing and returns false, without a log line: for a store whose
    // folder another process owns, which the caller says once.
    void StopSaving() { saving_ = false; }
    bool saving() const { return saving_; }

    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;
    using Entries = std::map<std::string, Value, std::less<>>;

    template <typename T>
    const T* Find(std::string_view key) const;
    void Set(std::string_view key, Value value);

    std::filesystem::path file_;
    Entries entries_;
    bool saving_ = true;
    mutable std::set<std::string, std::less<>> misreadKeys_;
};

} // namespace engine
