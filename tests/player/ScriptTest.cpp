#include "player/Script.h"
#include "player/Session.h"

#include "tests/engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace player {
namespace {

// For text that must parse. A failure is recorded with the parser's own message and the test goes
// on with an empty Script, which has no lines to index.
Script Parsed(std::string_view text) {
    std::string error;
    auto script = ParseScript(text, "t.session", error);
    EXPECT_TRUE(script) << error;
    return script ? *script : Script{};
}

// The counterpart for text that must be refused: if it parses after all, the failure prints the
// text, since there is then no message to explain it.
std::string ErrorOf(std::string_view text) {
    std::string error;
    auto script = ParseScript(text, "t.session", error);
    EXPECT_FALSE(script) << "parsed: " << text;
    return error;
}

TEST(ScriptParse, AbsoluteAndRelativeTimes) {
    // A "+" time adds to the resolved time of the line before, whichever form that line used: 0,
    // then 0+2=2, then 5.5 as written, 5.5+0.25=5.75, and "+0" stays there. The last line repeats
    // 5.75, which is allowed because times may stand still but not go back.
    Script s = Parsed("0 wait\n+2 wait\n5.5 wait\n+0.25 wait\n+0 wait\n5.75 wait\n");
    std::vector<double> times;
    for (const auto& line : s.lines)
        times.push_back(line.time);
    // Comparing doubles exactly works here because these values and their sums have exact binary
    // forms.
    EXPECT_EQ(times, (std::vector<double>{0, 2, 5.5, 5.75, 5.75, 5.75}));
    EXPECT_EQ(s.endTime(), 5.75);
    // The first relative time counts from the start.
    EXPECT_EQ(Parsed("+1.5 wait").lines.at(0).time, 1.5);
}

TEST(ScriptParse, WordsQuotesAndComments) {
    // The pieces join into one text, so line numbers count the comment and the blank line too. The
    // tab must separate words as a space does, and the carriage return before a newline must not
    // end up in the last word.
    Script s = Parsed("# a whole comment line\n"
                      "\n"
                      "1 expect log \"ENTER VR\"   # after the content\n"
                      "2 expect log \"a # b\"\n"
                      "3\texpect field Menu:Title.text \"\"\n"
                      "4 key space#x\r\n"
                      "5 page show ZV4_VolleyballBook\n");
    // Stops the test on a wrong count, since the loop below indexes s.lines by the position in
    // expected.
    ASSERT_EQ(s.lines.size(), 5u);
    // number is the line in the text, counted from 1: the first command is 3, after a comment and
    // a blank line. A two-word verb such as "expect log" is kept whole in verb, and args holds
    // just what follows it.
    struct Expected {
        int number;
        std::string verb;
        std::vector<std::string> args;
    };
    std::vector<Expected> expected{
        {3, "expect log", {"ENTER VR"}},
        {4, "expect log", {"a # b"}},
        {5, "expect field", {"Menu:Title.text", ""}},
        {6, "key", {"space#x"}}, // only a '#' that starts a word starts a comment
        {7, "page", {"show", "ZV4_VolleyballBook"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.lines[i].number, expected[i].number);
        EXPECT_EQ(s.lines[i].verb, expected[i].verb);
        EXPECT_EQ(s.lines[i].args, expected[i].args);
        // Must stop the test on null, because the next check reads through the pointer.
        ASSERT_NE(s.lines[i].verbSpec, nullptr);
        EXPECT_EQ(s.lines[i].verbSpec->name, expected[i].verb);
    }
}

TEST(ScriptParse, FlagsOnlyOnTheFirstLine) {
    // The header follows the word rules of script lines: quotes keep "my log.txt" together, a
    // later '#' starts a comment, and the space after the first '#' may be left out.
    EXPECT_EQ(Parsed("# flags: --start ARBook --vr360\n1 wait").flags,
              (std::vector<std::string>{"--start", "ARBook", "--vr360"}));
    EXPECT_EQ(Parsed("#flags: --log \"my log.txt\"  # why\n").flags,
              (std::vector<std::string>{"--log", "my log.txt"}));
    // On the second line the same header is an ordinary comment and sets nothing.
    EXPECT_TRUE(Parsed("# a comment\n# flags: --vr360\n").flags.empty());
    EXPECT_TRUE(Parsed("# flagsy\n").flags.empty());
    EXPECT_EQ(ErrorOf("# flags: --log \"open\n"), "t.session:1: unclosed quote");
}

TEST(ScriptParse, NumbersOfEveryVerbInTheFormat) {
    // Verbs with optional arguments appear both ways: tap with and without a position, look and
    // gaze with and without seconds. All lines share time 0, so their order in the text is the
    // only order they have.
    Script s = Parsed("0 tap\n"
                      "0 tap 0 1\n"
                      "0 hold 0.5\n"
                      "0 key escape\n"
                      "0 page hide ZV4_DJ\n"
                      "0 arcamera -1.5 0 2e1\n"
                      "0 click \"ENTER VR\"\n"
                      "0 click UIScreen_VRModeSelect.OnClickVRButton\n"
                      "0 look 10 -90\n"
                      "0 look 10 -90 2\n"
                      "0 gaze Door\n"
                      "0 gaze Door 1.5\n"
                      "0 permission camera deny\n"
                      "0 wait\n"
                      "0 expect scene ARBook\n"
                      "0 expect loaded UI\n"
                      "0 expect log x\n"
                      "0 expect no-log x\n"
                      "0 expect count x 3\n"
                      "0 expect active A\n"
                      "0 expect inactive A\n"
                      "0 expect field GameData.NextScene ZV4_DJ\n"
                      "0 expect pref volume 0.5\n"
                      "0 expect state Grom Idle\n"
                      "0 expect playing Radio\n"
                      "0 expect silent Radio\n");
    EXPECT_EQ(s.lines.size(), 26u);
    EXPECT_EQ(s.lines[5].Number(0), -1.5);
    // Number counts arguments from 0, so 2 is the third one, and "2e1" shows that exponents are
    // read: 2 times 10 is 20.
    EXPECT_EQ(s.lines[5].Number(2), 20);
}

TEST(ScriptErrors, EachNamesScriptAndLine) {
    // message leaves out the "t.session:3: " prefix, which the loop adds.
    struct Case {
        std::string line;
        std::string message;
    };
    // The first group is refused at the time, before the verb is looked at. A leading '-' does not
    // mean a relative time as '+' does. "inf" and "nan" are spellings that the standard number
    // parsers accept, so code leaning on those has to refuse them itself. Optional arguments are
    // checked as strictly as required ones once given: the -3 in "look 10 20 -3" is an error.
    const std::vector<Case> cases{
        {"abc wait", "bad time 'abc': expected seconds (12.5) or seconds after the previous line (+2)"},
        {"-1 wait", "bad time '-1': expected seconds (12.5) or seconds after the previous line (+2)"},
        {"+x wait", "bad time '+x': expected seconds (12.5) or seconds after the previous line (+2)"},
        {"inf wait", "bad time 'inf': expected seconds (12.5) or seconds after the previous line (+2)"},
        {"1", "missing verb after the time"},
        {"1 jump", "unknown verb 'jump'"},
        {"1 expect", "expect: missing what follows it"},
        {"1 expect colour red", "unknown verb 'expect colour'"},
        {"1 hold", "hold: missing argument SECONDS"},
        {"1 hold abc", "hold: bad number 'abc' for SECONDS"},
        {"1 hold nan", "hold: bad number 'nan' for SECONDS"},
        {"1 hold -1", "hold: SECONDS must not be negative, got -1"},
        {"1 tap 0.5", "tap: missing argument Y"},
        {"1 tap 2 0.5", "tap: X must be from 0 to 1, got 2"},
        {"1 tap 0.5 0.5 0.5", "tap: unexpected argument '0.5'"},
        {"1 wait now", "wait: unexpected argument 'now'"},
        {"1 key", "key: missing argument NAME"},
        {"1 permission camera maybe", "permission: expected grant or deny, got 'maybe'"},
        {"1 permission microphone grant", "permission: expected camera, got 'microphone'"},
        {"1 page flip ZV4_DJ", "page: expected show or hide, got 'flip'"},
        {"1 look 10", "look: missing argument YAW"},
        {"1 look 10 20 -3", "look: SECONDS must not be negative, got -3"},
        {"1 arcamera 1 2 z", "arcamera: bad number 'z' for Z"},
        {"1 expect count x 1.5", "expect count: bad whole number '1.5' for N"},
        {"1 expect count x", "expect count: missing argument N"},
        {"1 expect field GameData.NextScene", "expect field: missing argument VALUE"},
        {"1 expect log \"open", "unclosed quote"},
        {"1 expect log \"a\"b", "a quoted word must end at its closing quote"},
        {"1 key a\"b", "quote inside the word 'a\"b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Two lines before it, one of them a comment: the number is the file's line.
        EXPECT_EQ(ErrorOf("0 wait\n# note\n" + c.line + "\n9 wait\n"), "t.session:3: " + c.message);
    }
}

TEST(ScriptErrors, TimeGoingBack) {
    // The comparison uses resolved times: "+1" after 5 gives 6, so 5.5 goes back although it is
    // later than the 5 written above it.
    EXPECT_EQ(ErrorOf("5 wait\n+1 wait\n5.5 wait\n"),
              "t.session:3: time 5.5 goes back before the previous line's time 6");
    EXPECT_EQ(ErrorOf("2 wait\n1.999 expect scene A\n"),
              "t.session:2: time 1.999 goes back before the previous line's time 2");
}

// A session must end in a sane time: times, durations and --until past the ceiling are refused
// before the first frame, where they used to run for ever.
TEST(ScriptErrors, NothingRunsBeyondTheLongestSession) {
    struct Case {
        std::string text;
        std::string start; // the error begins with this
    };
    const std::vector<Case> cases{
        {"1e12 wait\n", "t.session:1: time 1e+12 lies beyond the longest session (14400 s)"},
        {"0 wait\n+1e308 wait\n+1e308 wait\n", "t.session:2: time 1e+308 lies beyond the longest session"},
        {"14000 wait\n+401 wait\n", "t.session:2: time 14401 lies beyond the longest session"},
        {"1 hold 1e308\n", "t.session:1: hold: '1e308' seconds would end beyond the longest session"},
        {"14399 look 1 2 2\n", "t.session:1: look: '2' seconds would end beyond the longest session"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = ErrorOf(c.text);
        EXPECT_TRUE(error.starts_with(c.start)) << error;
    }
    EXPECT_EQ(Parsed("14400 wait\n").endTime(), kMaxSessionSeconds);
    EXPECT_EQ(Parsed("14390 hold 10\n").lines.size(), 1u);

    engine::test::TempDir dir;
    std::ofstream(dir / "long.session") << "0 wait\n+1e308 wait\n";
    std::ofstream(dir / "short.session") << "0 wait\n";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"play", (dir / "long.session").string()}, out, err, STORYBOOK_ASSETS),
              kExitBadInput);
    EXPECT_NE(err.str().find((dir / "long.session").string() + ":2: time 1e+308 lies beyond"),
              std::string::npos)
        << out.str() << err.str();
    EXPECT_EQ(RunCommandLine({"play", (dir / "short.session").string(), "--until", "1e300"}, out, err,
                             STORYBOOK_ASSETS),
              kExitBadInput);
    for (const char* until : {"nan", "-nan", "inf"}) {
        SCOPED_TRACE(until);
        std::ostringstream out2, err2;
        EXPECT_EQ(RunCommandLine({"play", (dir / "short.session").string(), "--until", until}, out2, err2,
                                 STORYBOOK_ASSETS),
                  kExitBadInput);
        EXPECT_NE(err2.str().find("--until"), std::string::npos) << err2.str();
        EXPECT_EQ(out2.str(), "");
    }
}

// What a message quotes of a junk script is cut and escaped: no raw control bytes, no megabytes.
TEST(ScriptErrors, EchoedWordsAreCutAndEscaped) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {std::string("1 ju\0mp\n", 9), "t.session:1: unknown verb 'ju\\x00mp'"},
        {"1 wait\r\r\n", "t.session:1: unknown verb 'wait\\x0d'"},
        {"1 \x1b[2Jwait\n", "t.session:1: unknown verb '\\x1b[2Jwait'"},
        {"1 tap \xff\xfe 0.5\n", "t.session:1: tap: bad number '\\xff\\xfe' for X"},
        {"1 key caf\xc3\xa9 extra\n", "t.session:1: key: unexpected argument 'extra'"},
        {"1 " + std::string(10'000'000, 'w') + "\n",
         "t.session:1: unknown verb '" + std::string(kEchoedBytes, 'w') + "... (10000000 bytes)'"},
        {"1 tap caf\xc3\xa9 0.5\n", "t.session:1: tap: bad number 'caf\xc3\xa9' for X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ErrorOf(c.text), c.error);
    }
}

// A script saved with a byte-order mark reads as one without: its flags line still counts.
TEST(ScriptParse, AByteOrderMarkIsNoPartOfTheFirstLine) {
    EXPECT_EQ(Parsed("\xEF\xBB\xBF# flags: --vr360\n1 wait\n").flags, (std::vector<std::string>{"--vr360"}));
    EXPECT_EQ(Parsed("\xEF\xBB\xBF"
                     "1 wait\n")
                  .lines.size(),
              1u);
}

TEST(ScriptErrors, UnreadableFile) {
    std::string error;
    EXPECT_FALSE(LoadScript("/nonexistent/x.session", error));
    // With no text read there is no line to point at, so the message has the path alone.
    EXPECT_EQ(error, "/nonexistent/x.session: no such file");
}

TEST(ScriptParse, LoadsFromFile) {
    engine::test::TempDir dir;
    engine::test::WriteText(dir / "a.session", "# flags: --fps 30\n1 wait\n");
    std::string error;
    auto script = LoadScript((dir / "a.session").string(), error);
    ASSERT_TRUE(script) << error;
    // The script keeps its path as it was passed in, so that later messages can name it.
    EXPECT_EQ(script->path, (dir / "a.session").string());
    EXPECT_EQ(script->flags, (std::vector<std::string>{"--fps", "30"}));
    // The flags header is not a command: two lines in the file give one script line.
    EXPECT_EQ(script->lines.size(), 1u);
}

TEST(PlayerVerbTable, AddedVerbsParseByTheirSignature) {
    VerbTable table;
    std::string error;
    // The signature drives the parser: a bare name is required, square brackets make it optional,
    // and a type after the colon selects the check. This one takes one to three arguments, the
    // third being any word. The empty handler shows that parsing does not need one.
    ASSERT_TRUE(table.Add("zoom", "LEVEL:number [SECONDS:seconds] [EASE]", VerbPhase::Input, {}, error))
        << error;
    ASSERT_TRUE(table.Add("show card", "NAME", VerbPhase::Check, {}, error)) << error;

    auto parse = [&](std::string_view text) {
        // error is shared with the Add calls and earlier parses, so it is emptied to keep an old
        // message from showing up in this result.
        error.clear();
        auto script = ParseScript(text, "z.session", error, table);
        return script ? std::string("ok") : error;
    };
    EXPECT_EQ(parse("1 zoom 2\n2 zoom 2 0.5\n3 zoom 2 0.5 in\n4 show card Ace"), "ok");
    EXPECT_EQ(parse("1 zoom"), "z.session:1: zoom: missing argument LEVEL");
    EXPECT_EQ(parse("1 zoom 2 0.5 in out"), "z.session:1: zoom: unexpected argument 'out'");
    EXPECT_EQ(parse("1 show"), "z.session:1: show: missing what follows it");
    // A table knows only its own verbs.
    EXPECT_EQ(parse("1 wait"), "z.session:1: unknown verb 'wait'");

    // An empty signature is valid in itself, so the repeated name is what gets this refused.
    EXPECT_FALSE(table.Add("zoom", "", VerbPhase::Input, {}, error));
    EXPECT_EQ(error, "verb 'zoom' is already declared");
}

TEST(PlayerVerbTable, MalformedSignaturesAreRefused) {
    // In order: a bracket left open, one closed without opening, a required argument after an
    // optional one, nested brackets, an unknown type, and brackets with no name.
    const std::vector<std::string> signatures{"[A", "A]", "[A] B", "[[A]]", "X:colour", "[]"};
    for (const auto& signature : signatures) {
        SCOPED_TRACE(signature);
        // A fresh table for each signature, since they all use the name "v" and must not be
        // refused as duplicates.
        VerbTable table;
        std::string error;
        EXPECT_FALSE(table.Add("v", signature, VerbPhase::Input, {}, error));
        EXPECT_NE(error.find(signature), std::string::npos) << error;
        // A refused Add leaves nothing behind, so the verb cannot be found half declared.
        EXPECT_EQ(table.Find("v"), nullptr);
    }
}

TEST(PlayerVerbTable, HandlersInstallOnDeclaredVerbsOnly) {
    VerbTable table;
    std::string error;
    ASSERT_TRUE(table.Add("page", "show|hide TARGET", VerbPhase::Input, {}, error));
    EXPECT_FALSE(table.Find("page")->handler);
    EXPECT_TRUE(table.SetHandler("page", [](Session&, const ScriptLine&) {}));
    EXPECT_TRUE(table.Find("page")->handler);
    // An undeclared name is reported by false and not added, so a misspelt verb does not go
    // unnoticed.
    EXPECT_FALSE(table.SetHandler("pages", [](Session&, const ScriptLine&) {}));
}

} // namespace
} // namespace player
