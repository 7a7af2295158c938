#include "engine/platform/Preferences.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "tests/engine/platform/PlatformTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Directory iteration has no promised order, so the names are sorted to let a test compare them
// with a fixed list. Subfolders are named too, but not entered.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PreferencesStore, TypedValuesSurviveSaveAndReopen) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    {
        // The inner scope ends the writing store before the file is opened again, so the reads
        // below cannot be served from its memory.
        Preferences prefs = Preferences::Open(file);
        prefs.SetInt("Lives", 5);
        // Both ends of the int range catch a detour through float: 2147483647 would come back as
        // 2147483648.
        prefs.SetInt("Min", std::numeric_limits<int>::min());
        prefs.SetInt("Max", std::numeric_limits<int>::max());
        // 0.1f has no exact binary value, so the file must carry enough digits for the parser to
        // land on the very same float.
        prefs.SetFloat("Volume", 0.1f);
        prefs.SetFloat("Tiny", -1.0e-30f);
        prefs.SetString("Name", "Mia");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs = Preferences::Open(file);
    EXPECT_EQ(prefs.GetInt("Lives"), 5);
    EXPECT_EQ(prefs.GetInt("Min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("Max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs.GetFloat("Volume"), 0.1f); // exact: the float must not drift through the text
    EXPECT_EQ(prefs.GetFloat("Tiny"), -1.0e-30f);
    EXPECT_EQ(prefs.GetString("Name"), "Mia");

    // The file is the typed JSON other tools read.
    auto doc = nlohmann::json::parse(ReadText(file));
    EXPECT_EQ(doc["format"], 1);
    // Comparing the whole entry object also fails if a second member ever appears beside the type
    // name.
    EXPECT_EQ(doc["entries"]["Lives"], nlohmann::json({{"int", 5}}));
    EXPECT_EQ(doc["entries"]["Name"], nlohmann::json({{"string", "Mia"}}));
    // Only the kind of number is checked here, as the digits chosen for 0.1f are free as long as
    // the float reads back exactly.
    EXPECT_TRUE(doc["entries"]["Volume"]["float"].is_number_float());
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"prefs.json"}); // no temp file left
}

TEST(PreferencesStore, WrongTypeOrMissingKeyReadsAsFallback) {
    // A default-constructed store has no file behind it, which is enough for typed reads and
    // writes.
    Preferences prefs;
    prefs.SetInt("I", 7);
    prefs.SetFloat("F", 2.5f);
    prefs.SetString("S", "text");

    EXPECT_EQ(prefs.GetInt("F", -1), -1);
    EXPECT_EQ(prefs.GetInt("S", -1), -1);
    EXPECT_EQ(prefs.GetInt("Missing", -1), -1);
    EXPECT_EQ(prefs.GetInt("Missing"), 0);
    EXPECT_EQ(prefs.GetFloat("I", -1.5f), -1.5f); // an int is not silently read as a float
    EXPECT_EQ(prefs.GetFloat("S", -1.5f), -1.5f);
    EXPECT_EQ(prefs.GetFloat("Missing"), 0.0f);
    EXPECT_EQ(prefs.GetString("I", "fb"), "fb");
    EXPECT_EQ(prefs.GetString("F", "fb"), "fb");
    EXPECT_EQ(prefs.GetString("Missing"), "");

    // The mismatched reads above must leave the stored values as they were, so each key is read
    // once more as its own type.
    EXPECT_EQ(prefs.GetInt("I", -1), 7);
    EXPECT_EQ(prefs.GetFloat("F", -1), 2.5f);
    EXPECT_EQ(prefs.GetString("S", "fb"), "text");
}

TEST(PreferencesStore, SetReplacesTypeAndDeletesStayDeletedOnDisk) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Preferences prefs = Preferences::Open(file);
    // A key holds one value of one type: the string set next replaces this int, so GetInt("A", -1)
    // gives the fallback -1 instead of the old 1.
    prefs.SetInt("A", 1);
    prefs.SetString("A", "now a string");
    prefs.SetInt("B", 2);
    prefs.SetInt("C", 3);
    prefs.DeleteKey("B");
    // Deleting a key that was never set must do nothing and must not hinder the save.
    prefs.DeleteKey("NeverThere");
    EXPECT_EQ(prefs.GetInt("A", -1), -1);
    EXPECT_FALSE(prefs.HasKey("B"));
    ASSERT_TRUE(prefs.Save());

    Preferences reopened = Preferences::Open(file);
    EXPECT_EQ(reopened.GetString("A"), "now a string");
    EXPECT_FALSE(reopened.HasKey("B"));
    EXPECT_TRUE(reopened.HasKey("C"));

    // DeleteAll has to reach the disk through Save as well, or C would return with its old value 3
    // at the next Open.
    reopened.DeleteAll();
    EXPECT_FALSE(reopened.HasKey("C"));
    ASSERT_TRUE(reopened.Save());
    EXPECT_FALSE(Preferences::Open(file).HasKey("C"));
}

TEST(PreferencesStore, AwkwardStringsAndKeysRoundTrip) {
    // These texts stress quoting, escapes, line ends and multi-byte characters. The one with the
    // nul is built with its length, 3 + 1 + 6 = 10, since a plain literal would end at the nul.
    // The last looks like a preferences file itself and must stay plain text.
    const std::vector<std::string> texts = {
        "",
        "say \"hi\"",
        "back\\slash and /slash",
        "line one\nline two\r\n\ttabbed",
        "Grüße, ñandú, 日本語, 🎈",
        std::string("nul\0inside", 10),
        "\x01\x1f control",
        "{\"format\":1,\"entries\":{}}",
    };
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    {
        Preferences prefs = Preferences::Open(file);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            prefs.SetString("value" + std::to_string(i), texts[i]);
            prefs.SetInt(texts[i], static_cast<int>(i)); // the same texts as keys
        }
        ASSERT_TRUE(prefs.Save());
    }
    ScopedLogCapture log;
    Preferences prefs = Preferences::Open(file);
    // A silent Open shows that no entry was dropped and the file was not taken for corrupt.
    EXPECT_TRUE(log.sink().lines().empty());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prefs.GetString("value" + std::to_string(i)), texts[i]);
        // The fallback -1 is not an index in the list, so a lost key cannot pass for the entry
        // with index 0.
        EXPECT_EQ(prefs.GetInt(texts[i], -1), static_cast<int>(i));
    }
}

// JSON has no notation for NaN or infinity, so such floats are refused when set, not when saved.
TEST(PreferencesStore, ValuesJsonCannotHoldDoNotBreakTheFile) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Preferences prefs = Preferences::Open(file);
    ScopedLogCapture log;
    prefs.SetFloat("F", 1.0f);
    // The refused NaN must leave the earlier 1.0 in place, while G, which had no value before,
    // must not come into being. That makes two log lines, one for each refused call.
    prefs.SetFloat("F", std::nanf(""));
    prefs.SetFloat("G", std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.Count("is not finite"), 2u);
    EXPECT_EQ(prefs.GetFloat("F"), 1.0f);
    EXPECT_FALSE(prefs.HasKey("G"));

    // The bytes 0xff and 0xfe occur nowhere in UTF-8, and the JSON library's default is to throw
    // on them when writing. The test asks that the save succeeds and the key survives, but leaves
    // open what text is read back.
    prefs.SetString("Bytes", "\xff\xfe not UTF-8");
    ASSERT_TRUE(prefs.Save());
    Preferences reopened = Preferences::Open(file);
    EXPECT_EQ(reopened.GetFloat("F"), 1.0f);
    EXPECT_TRUE(reopened.HasKey("Bytes"));
    EXPECT_FALSE(log.Contains("corrupt"));
}

TEST(PreferencesFile, MissingFileIsAnEmptyStoreWithoutComplaint) {
    TempDir dir;
    ScopedLogCapture log;
    Preferences prefs = Preferences::Open(dir / "prefs.json");
    EXPECT_FALSE(prefs.HasKey("anything"));
    EXPECT_TRUE(log.sink().lines().empty());
    // Opening alone must not create the file; that is left to Save.
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// Damage to the file as a whole, in its syntax, format number or outer shape, costs the whole
// store. The next test covers damage confined to one entry.
TEST(PreferencesFile, CorruptFileIsMovedAsideReportedOnceAndLaterSavesWork) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"bad JSON", "{\n  \"format\": 1,\n  \"entries\": {\"A\" {\"int\": 1}}\n}\n", "line 3"},
        {"truncated", "{\"format\":1,\"entries\":{\"A\":{\"str", "line 1"},
        {"empty", "", "line 1"},
        {"not an object", "[1,2]", "top level"},
        {"no format", "{\"entries\":{}}", "\"format\""},
        {"newer format", "{\"format\":2,\"entries\":{}}", "\"format\""},
        {"entries not an object", "{\"format\":1,\"entries\":[]}", "\"entries\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new folder, because a copy left by an earlier case would push the next
        // one to the name ending in .corrupt.2.
        TempDir dir;
        const fs::path file = dir / "prefs.json";
        WriteText(file, c.text);

        ScopedLogCapture log;
        Preferences prefs = Preferences::Open(file);
        EXPECT_FALSE(prefs.HasKey("A"));
        ASSERT_EQ(log.sink().lines().size(), 1u);
        const std::string& line = log.sink().lines()[0].text;
        EXPECT_NE(line.find("Preferences file " + file.string() + " is corrupt ("), std::string::npos)
            << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("moved aside to " + file.string() + ".corrupt, using defaults"),
                  std::string::npos)
            << line;
        // The copy moved aside must hold the original text unchanged, so nothing the user had is
        // lost.
        EXPECT_EQ(ReadText(dir / "prefs.json.corrupt"), c.text);
        EXPECT_FALSE(fs::exists(file));

        prefs.SetInt("A", 42);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(Preferences::Open(file).GetInt("A"), 42);
        // Still the one line from the first Open: neither the save nor opening the new file may
        // add a complaint.
        EXPECT_EQ(log.sink().lines().size(), 1u);
    }
}

// One bad entry costs only itself: the others are kept, and each dropped entry is one log line
// naming it, its problem and its text.
TEST(PreferencesFile, UnreadableEntriesAreDroppedAloneWithALineEach) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // The two range cases are valid JSON numbers that do not fit their type: 3000000000 is above
    // the int maximum 2147483647, and 1e300 is far above the largest float, about 3.4e38.
    const Case cases[] = {
        {"int as text", "{\"int\":\"5\"}",
         "entries.\"A\".int is not a 32-bit whole number ({\"int\":\"5\"})"},
        {"int with fraction", "{\"int\":1.5}", "entries.\"A\".int"},
        {"int too large", "{\"int\":3000000000}", "entries.\"A\".int"},
        {"float as text", "{\"float\":\"x\"}", "entries.\"A\".float"},
        {"float too large", "{\"float\":1e300}", "entries.\"A\".float"},
        {"string as number", "{\"string\":3}", "entries.\"A\".string"},
        {"unknown type", "{\"bool\":true}", "unknown type \"bool\""},
        {"two types", "{\"int\":1,\"float\":2}", "entries.\"A\" must be an object with one of"},
        {"bare value", "5", "entries.\"A\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "prefs.json";
        // The bad text becomes the value of A, ahead of two good entries, so loading has to carry
        // on past the failure to reach Level and Name.
        const std::string text = std::string("{\"format\":1,\"entries\":{\"A\":") + c.text +
                                 ",\"Level\":{\"int\":4},\"Name\":{\"string\":\"Zoe\"}}}";
        WriteText(file, text);

        ScopedLogCapture log;
        Preferences prefs = Preferences::Open(file);
        EXPECT_FALSE(prefs.HasKey("A"));
        EXPECT_EQ(prefs.GetInt("Level"), 4);
        EXPECT_EQ(prefs.GetString("Name"), "Zoe");
        ASSERT_EQ(log.sink().lines().size(), 1u);
        const std::string& line = log.sink().lines()[0].text;
        EXPECT_TRUE(line.starts_with("Preferences file " + file.string() + ": ")) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("; dropped, the other entries kept")) << line;
        EXPECT_EQ(ReadText(file), text) << "the file stays until the next save";
        // A bad entry is no reason to move the file aside, unlike damage to its outer structure.
        EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));

        // Saving rewrites the file without A, so opening it again finds nothing to report and the
        // count stays at 1.
        ASSERT_TRUE(prefs.Save());
        Preferences again = Preferences::Open(file);
        EXPECT_EQ(again.GetInt("Level"), 4);
        EXPECT_EQ(log.sink().lines().size(), 1u);
    }
}

// Reading a key as another type than it holds says so once, instead of passing silently before a
// later save replaces it.
TEST(PreferencesStore, ReadingAnotherTypeIsSaidOncePerKey) {
    Preferences prefs;
    prefs.SetFloat("Volume", 0.5f);
    prefs.SetString("Name", "Zoe");
    ScopedLogCapture log;
    EXPECT_EQ(prefs.GetInt("Volume", 7), 7);
    // The repeated read gives the same fallback but adds no line. A missing key is not a type
    // mismatch and adds none either, so Volume and Name account for the two lines expected below.
    EXPECT_EQ(prefs.GetInt("Volume", 7), 7);
    EXPECT_EQ(prefs.GetFloat("Name", 1.0f), 1.0f);
    EXPECT_EQ(prefs.GetInt("Missing", 3), 3);
    EXPECT_FLOAT_EQ(prefs.GetFloat("Volume"), 0.5f);
    ASSERT_EQ(log.sink().lines().size(), 2u);
    EXPECT_EQ(log.sink().lines()[0].text,
              "Preferences: key \"Volume\" holds a float, read as an int; using the fallback");
    EXPECT_EQ(log.sink().lines()[1].text,
              "Preferences: key \"Name\" holds a string, read as a float; using the fallback");
}

// A symlink planted at the save's temporary name must not carry the write outside the folder.
TEST(PreferencesFile, ALinkAtTheTemporaryNameIsNotFollowed) {
    TempDir dir;
    fs::create_directories(dir / "data");
    const fs::path file = dir / "data" / "prefs.json";
    const fs::path outside = dir / "outside.txt";
    WriteText(outside, "keep me");
    for (const fs::path& target : {outside, dir / "created-outside.txt"}) {
        SCOPED_TRACE(target.string());
        fs::create_symlink(target, AtomicWriteTempName(file));
        Preferences prefs = Preferences::Open(file);
        prefs.SetInt("Level", 3);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(Preferences::Open(file).GetInt("Level"), 3);
        EXPECT_FALSE(fs::exists(fs::symlink_status(AtomicWriteTempName(file))));
    }
    EXPECT_EQ(ReadText(outside), "keep me");
    EXPECT_FALSE(fs::exists(dir / "created-outside.txt"));
}

TEST(PreferencesFile, EarlierCorruptCopiesAreKept) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // None of the three texts is valid JSON, so each Open moves the file aside, which frees the
    // name for the next round. The first copy gets no number and later ones count from 2, so no
    // copy replaces another.
    for (const char* text : {"first", "second", "third"}) {
        WriteText(file, text);
        Preferences::Open(file);
    }
    EXPECT_EQ(ReadText(dir / "prefs.json.corrupt"), "first");
    EXPECT_EQ(ReadText(dir / "prefs.json.corrupt.2"), "second");
    EXPECT_EQ(ReadText(dir / "prefs.json.corrupt.3"), "third");
}

TEST(PreferencesFile, ADirectoryInPlaceOfTheFileIsMovedAside) {
    TempDir dir;
    fs::create_directories(dir / "prefs.json" / "inner");
    ScopedLogCapture log;
    Preferences prefs = Preferences::Open(dir / "prefs.json");
    EXPECT_EQ(log.Count("is unreadable (a folder, not a file); moved aside to"), 1u);
    EXPECT_TRUE(fs::is_directory(dir / "prefs.json.corrupt" / "inner"));
    prefs.SetInt("A", 1);
    EXPECT_TRUE(prefs.Save());
}

TEST(PreferencesFile, FailedSaveIsLoggedOnceEachTimeAndLeavesNoTempFile) {
    TempDir dir;
    WriteText(dir / "plain-file", "x");
    const fs::path files[] = {
        dir / "missing-folder" / "prefs.json", dir / "plain-file" / "prefs.json",
        dir / "occupied" / "prefs.json", // the rename over a directory fails
    };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        Preferences prefs = Preferences::Open(file);
        prefs.SetInt("A", 1);
        if (file.parent_path() == dir / "occupied") fs::create_directories(file / "inner");
        ScopedLogCapture log;
        EXPECT_FALSE(prefs.Save());
        EXPECT_EQ(log.sink().lines().size(), 1u);
        EXPECT_EQ(log.Count("Preferences could not be saved to " + file.string() + ": "), 1u);
        EXPECT_FALSE(prefs.Save());
        EXPECT_EQ(log.sink().lines().size(), 2u);
        EXPECT_FALSE(fs::exists(AtomicWriteTempName(file)));
    }
    EXPECT_TRUE(fs::is_directory(dir / "occupied" / "prefs.json"));
}

TEST(PreferencesFile, StoreWithoutFileRefusesToSave) {
    // No path was ever given to this store, so Save has nowhere to write and must say so and
    // return false.
    Preferences prefs;
    prefs.SetInt("A", 1);
    ScopedLogCapture log;
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(log.Count("Preferences not saved"), 1u);
}

} // namespace
} // namespace engine
