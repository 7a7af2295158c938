// Datasets: the XML's schema, the data file's layout and agreement with its XML, the files
// staying inside their folder, and the build's own dataset.

#include "engine/tracking/TrackerDataset.h"
#include "tests/engine/tracking/TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace engine::test {
namespace {
namespace fs = std::filesystem;

// Both sides are compared as sets, so the order in the XML is free, but a page missing from the
// dataset and a target missing from this list both fail. A set would hide a name listed twice; the
// parser refuses such a dataset before that matters.
TEST(TrackerDataset, TheBuildListsEveryPrintedPageOfBothEditions) {
    // The booklet's six pages and the full book's eight, as the app names its targets.
    const std::set<std::string> printed{
        "ZV4_Cover",       "ZV4_Ship",          "ZV4_FoodFight",   "ZV4_Bramble",       "ZV4_DJ",
        "ZV4_FireWorks",   "ZV4_CoverBook",     "ZV4_ShipBook",    "ZV4_FoodFightBook", "ZV4_VolleyballBook",
        "ZV4_DolphinBook", "ZV4_FireWorksBook", "ZV4_BrambleBook", "ZV4_DJBook"};
    // The function takes the folder above the dataset folder and goes down into it itself, hence
    // parent_path(). The result holds bare file names, which is the form LoadTrackerDataset
    // expects next to its folder argument.
    EXPECT_EQ(PackagedTrackerDatasets(BuildDatasetFolder().parent_path()),
              std::vector<std::string>{kBuildDataset});
    std::string error;
    auto dataset = LoadTrackerDataset(BuildDatasetFolder(), kBuildDataset, error);
    ASSERT_TRUE(dataset) << error;
    EXPECT_EQ(dataset->name, "ZV4_Booklet_R14");
    EXPECT_EQ(dataset->dataFile.filename(), "ZV4_Booklet_R14.dat");
    std::set<std::string> listed;
    // The parser already insists on positive sizes; checking them here ties that rule to the
    // shipped data as well.
    for (const ImageTargetInfo& target : dataset->targets) {
        listed.insert(target.name);
        EXPECT_GT(target.size.x, 0.0f);
        EXPECT_GT(target.size.y, 0.0f);
    }
    EXPECT_EQ(listed, printed);
}

// The sample mixes what the parser has to accept: both quote styles within one element, a
// declaration before the root, an escaped ampersand, padding around and between the two sizes, an
// exponent, and a target closed by its own end tag instead of "/>".
TEST(TrackerDataset, ReadsTargetsWithEitherQuote) {
    std::string error;
    auto dataset =
        ParseTrackerDatasetXml("<?xml version=\"1.0\"?>\n"
                               "<TrackerDataset version='1' data='B.dat'>\n"
                               "  <ImageTarget id=\"7\" name='Cover' size=\" 0.148  0.21 \"/>\n"
                               "  <ImageTarget id='8' name=\"Back &amp; more\" size='1 2e-1'></ImageTarget>\n"
                               "</TrackerDataset>",
                               error);
    ASSERT_TRUE(dataset) << error;
    EXPECT_EQ(dataset->data, "B.dat");
    ASSERT_EQ(dataset->targets.size(), 2u);
    EXPECT_EQ(dataset->targets[0].id, 7);
    EXPECT_EQ(dataset->targets[0].name, "Cover");
    // The comparison is exact, so the parsed text has to give the same float as the literal: no
    // rounding slack is allowed.
    EXPECT_EQ(dataset->targets[0].size, glm::vec2(0.148f, 0.21f));
    EXPECT_EQ(dataset->targets[1].name, "Back & more");
    EXPECT_EQ(dataset->targets[1].size, glm::vec2(1.0f, 0.2f));
    // Find hands back a pointer into the dataset's own target list, not to a copy, so it is valid
    // only as long as that list stays put. An unknown name gives null.
    EXPECT_EQ(dataset->Find("Back & more"), &dataset->targets[1]);
    EXPECT_EQ(dataset->Find("Nope"), nullptr);
}

TEST(TrackerDataset, RefusesXmlOutsideItsSchema) {
    struct Case {
        std::string body; // inside the root, or the whole document when it starts with "<Tracker"
        const char* message;
    };
    const std::string root = "<TrackerDataset version=\"1\" data=\"B.dat\">\n";
    auto target = [](std::string attributes) { return "<ImageTarget " + attributes + "/>\n"; };
    const std::string ok = "id='1' name='A' size='1 1'";
    // Ids are tried just outside both ends of 1 to 65535 (0 and 65536), then with a sign and with
    // trailing text. Sizes are tried with one and three numbers, with zero and negative values,
    // and with a decimal comma. The "nan" and "inf" cases matter because common number parsers
    // accept both words, so being parsed is not enough to be a positive size.
    const Case cases[] = {
        {"<TrackerSet version='1' data='B.dat'/>", "line 1: the root element is <TrackerSet>"},
        {"<TrackerDataset data='B.dat'/>", "line 1: <TrackerDataset> has no 'version'"},
        {"<TrackerDataset version='2' data='B.dat'/>", "line 1: dataset version '2' is not supported"},
        {"<TrackerDataset version='1'/>", "line 1: <TrackerDataset> names no 'data' file"},
        {"<TrackerDataset version='1' data=''/>", "line 1: <TrackerDataset> names no 'data' file"},
        {"<TrackerDataset version='1' data='B.dat' extra='x'/>", "line 1: unknown attribute 'extra'"},
        {"", "line 1: <TrackerDataset> lists no <ImageTarget>"},
        {"<Target/>\n", "line 2: <Target> is not allowed in <TrackerDataset>"},
        {target("id='1' name='A'"), "line 2: <ImageTarget> has no 'size'"},
        {target("name='A' size='1 1'"), "line 2: <ImageTarget> has no 'id'"},
        {target(ok + " width='3'"), "line 2: unknown attribute 'width' in <ImageTarget>"},
        {"<ImageTarget " + ok + ">\n<ImageTarget " + ok + "/></ImageTarget>\n",
         "line 3: <ImageTarget> holds no"},
        {target("id='0' name='A' size='1 1'"), "line 2: id '0' is not a whole number from 1 to 65535"},
        {target("id='65536' name='A' size='1 1'"), "line 2: id '65536' is not"},
        {target("id='-1' name='A' size='1 1'"), "line 2: id '-1' is not"},
        {target("id='+1' name='A' size='1 1'"), "line 2: id '+1' is not"},
        {target("id='1x' name='A' size='1 1'"), "line 2: id '1x' is not"},
        {target("id='1' name='' size='1 1'"), "line 2: <ImageTarget> has an empty name"},
        {target("id='1' name='" + std::string(256, 'n') + "' size='1 1'"), "line 2: the name of"},
        {target(ok) + target("id='1' name='B' size='1 1'"), "line 3: id 1 is taken by 'A'"},
        {target(ok) + target("id='2' name='A' size='1 1'"), "line 3: 'A' is listed twice"},
        {target("id='1' name='A' size='1'"), "line 2: size '1' of 'A' is not two positive numbers"},
        {target("id='1' name='A' size='1 1 1'"), "line 2: size '1 1 1'"},
        {target("id='1' name='A' size='0 1'"), "line 2: size '0 1'"},
        {target("id='1' name='A' size='1 -1'"), "line 2: size '1 -1'"},
        {target("id='1' name='A' size='nan 1'"), "line 2: size 'nan 1'"},
        {target("id='1' name='A' size='inf 1'"), "line 2: size 'inf 1'"},
        {target("id='1' name='A' size='1,5 1'"), "line 2: size '1,5 1'"},
        {"<ImageTarget " + ok + " ?/>\n", "line 2: unexpected '?' in <ImageTarget>"},
    };
    for (const Case& c : cases) {
        // A body that starts with "<Tracker" replaces the whole document, so that the root element
        // itself can be at fault. "<TrackerSet" matches this prefix too.
        const std::string text =
            c.body.starts_with("<Tracker") ? c.body : root + c.body + "</TrackerDataset>";
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseTrackerDatasetXml(text, error));
        // Just the start of the error is compared, so an entry in the table may stop once it has
        // named the line and the fault.
        EXPECT_TRUE(error.starts_with(c.message)) << error;
    }
}

// CheckTrackerData returns an empty string when the file and the XML agree, and otherwise a single
// message. The first check lists the targets as 2, 1 against the XML's 1, 2: they are matched by
// name and not by position.
TEST(TrackerDataset, TheDataFileMustHoldExactlyTheXmlsTargets) {
    std::string error;
    auto dataset = ParseTrackerDatasetXml(DatasetXml({{1, "Cover"}, {2, "Ship"}}), error);
    ASSERT_TRUE(dataset) << error;
    EXPECT_EQ(CheckTrackerData(DataFile({{2, "Ship"}, {1, "Cover"}}), *dataset), "")
        << "order does not matter";

    // The damaged files below are mostly cut from or added to this valid one, so a case differs
    // from a good file in one respect.
    const std::string good = DataFile({{1, "Cover"}, {2, "Ship"}});
    struct Case {
        std::string bytes;
        std::string message;
    };
    // The order of the checks shows in the messages. A file holding just "Cover" is told that it
    // holds 1 target against 2, not that "Ship" is missing, so the counts are compared before the
    // names. Cutting at 8 + 2 bytes gets past the header and ends inside the first target, while
    // dropping the last byte spoils the second. The five-byte literal works as a C string because
    // it holds no zero byte, which would end it early.
    const Case cases[] = {
        {"", "too short for its header (0 bytes)"},
        {"SBTD\x01", "too short for its header (5 bytes)"},
        {"XBTD" + good.substr(4), "does not start with \"SBTD\""},
        {DataFile({{1, "Cover"}, {2, "Ship"}}, 2), "version 2 is not supported (1)"},
        {good.substr(0, good.size() - 1), "target 2 of 2 is cut short"},
        {good.substr(0, 8 + 2), "target 1 of 2 is cut short"},
        {good + "!", "1 byte follows the last target"},
        {good + "!!", "2 bytes follow the last target"},
        {DataFile({{1, "Cover"}}), "holds 1 target, its XML lists 2"},
        {DataFile({{1, "Cover"}, {2, "Shop"}}), "holds no target 'Ship'"},
        {DataFile({{1, "Cover"}, {3, "Ship"}}), "target 'Ship' has id 3, its XML says 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Unlike the XML cases, the whole message has to match, including "1 byte follows" against
        // "2 bytes follow".
        EXPECT_EQ(CheckTrackerData(c.bytes, *dataset), c.message);
    }
}

// The largest dataset the ids allow, with its clashes at the very end: each is still found, and
// the check scales (its pairwise version took seconds here).
TEST(TrackerDataset, AFullDatasetIsCheckedWholeAndItsClashesFound) {
    std::vector<std::pair<int, std::string>> targets;
    // Id and name go together, 1 with "T1" up to 65535 with "T65535", so a message can be foretold
    // from the entry that was changed.
    for (int id = 1; id <= 65535; ++id)
        targets.emplace_back(id, "T" + std::to_string(id));
    std::string error;
    auto dataset = ParseTrackerDatasetXml(DatasetXml(targets), error);
    ASSERT_TRUE(dataset) << error;
    EXPECT_EQ(dataset->targets.size(), 65535u);
    // Reversed order puts the entry for 65535 at the front, the furthest it can be from its place
    // in the XML.
    std::vector<std::pair<int, std::string>> shuffled(targets.rbegin(), targets.rend());
    EXPECT_EQ(CheckTrackerData(DataFile(shuffled), *dataset), "");
    // The file now holds "T1" twice, with id 65535 at the front and id 1 at the back, and has no
    // "T65535". The wrong id is what gets reported, even though a correct "T1" is there as well.
    shuffled.front().second = "T1";
    EXPECT_EQ(CheckTrackerData(DataFile(shuffled), *dataset), "target 'T1' has id 65535, its XML says 1");
    // "T0" is in no XML entry, and the count is still 65535. What is reported is the XML's target
    // that the file lacks, not the extra name.
    shuffled.front().second = "T0";
    EXPECT_EQ(CheckTrackerData(DataFile(shuffled), *dataset), "holds no target 'T65535'");

    auto clash = targets;
    // The last entry, "T65535", takes the id that "T7" already has, so the clash shows only once
    // the whole list has been read.
    clash.back().first = 7;
    EXPECT_FALSE(ParseTrackerDatasetXml(DatasetXml(clash), error));
    EXPECT_NE(error.find("id 7 is taken by 'T7'"), std::string::npos) << error;
    // Starting again from the valid list leaves a single clash in place; otherwise the id clash
    // would remain next to the repeated name.
    clash = targets;
    clash.back().second = "T2";
    EXPECT_FALSE(ParseTrackerDatasetXml(DatasetXml(clash), error));
    EXPECT_NE(error.find("'T2' is listed twice"), std::string::npos) << error;
}

// These tests work on real files in a temporary folder that belongs to the fixture. Load turns a
// load into its error text, so a test can write files, load, and compare one string, where ""
// means success.
class TrackerDatasetFiles : public ::testing::Test {
protected:
    // The folder has the name that the functions listing and loading all datasets look for below
    // their root, so dir_ can serve as that root.
    fs::path folder() const { return dir_ / "ImageTargets"; }
    std::string Load(std::string_view xmlName = "Book.xml") {
        std::string error;
        auto dataset = LoadTrackerDataset(folder(), xmlName, error);
        // A load gives either a dataset or an error: this fails if both or neither come back, so
        // every test that calls Load checks that rule too.
        EXPECT_EQ(dataset.has_value(), error.empty()) << error;
        return error;
    }
    TempDir dir_;
};

// The steps build on one another: a step repairs the fault reported just before it and so lets the
// load reach its next check. The wording tells a file that cannot be read ("cannot read ...") from
// one whose content is wrong ("dataset ...:" or "data file ...:").
TEST_F(TrackerDatasetFiles, EachFailureIsOneLineNamingTheFileAtFault) {
    const fs::path xml = folder() / "Book.xml";
    const fs::path dat = folder() / "Book.dat";
    EXPECT_EQ(Load(), "cannot read dataset " + xml.string() + ": no such file");

    WriteText(
        xml,
        "<TrackerDataset version='1' data='Book.dat'>\n  <ImageTarget id='1' name='A'/>\n</TrackerDataset>");
    EXPECT_EQ(Load(), "dataset " + xml.string() + ": line 2: <ImageTarget> has no 'size'");

    WriteText(xml, DatasetXml({{1, "A"}}));
    EXPECT_EQ(Load(), "cannot read data file " + dat.string() + ": no such file");

    // The XML lists one target and so does this file, so the counts agree and the mismatch is
    // found by name.
    WriteText(dat, DataFile({{1, "B"}}));
    EXPECT_EQ(Load(), "data file " + dat.string() + ": holds no target 'A'");

    WriteText(dat, DataFile({{1, "A"}}));
    EXPECT_EQ(Load(), "");
}

// The files outside the folder hold well-formed content, so their place is the reason for refusing
// them and not what is in them.
TEST_F(TrackerDatasetFiles, FilesStayInsideTheDatasetFolder) {
    WriteText(dir_ / "Outside.dat", DataFile({{1, "A"}}));
    WriteText(dir_ / "Outside.xml", DatasetXml({{1, "A"}}, "ImageTargets/Outside.dat"));
    // Three ways out are tried: a relative step up, an absolute path, which replaces the folder
    // when joined to it, and a path that enters a subfolder before climbing two levels.
    for (const std::string& data : std::vector<std::string>{"../Outside.dat", (dir_ / "Outside.dat").string(),
                                                            "sub/../../Outside.dat"}) {
        SCOPED_TRACE(data);
        WriteText(folder() / "Book.xml", DatasetXml({{1, "A"}}, data));
        EXPECT_EQ(Load(), "dataset " + (folder() / "Book.xml").string() + ": its data file '" + data +
                              "' lies outside " + folder().string());
    }
    // Here the XML's own name leads out of the folder, so the rule covers the XML as well as the
    // data file it names.
    EXPECT_TRUE(Load("../Outside.xml").ends_with("lies outside " + folder().string()));

    // A link inside the folder to a file outside it is refused the same way.
    fs::create_symlink(dir_ / "Outside.xml", folder() / "Linked.xml");
    // The link's path reads as inside the folder, so the check has to follow links: comparing the
    // path text alone would accept it.
    EXPECT_TRUE(Load("Linked.xml").ends_with("lies outside " + folder().string()));

    // A data file in a subfolder is inside.
    WriteText(folder() / "sub" / "Book.dat", DataFile({{1, "A"}}));
    WriteText(folder() / "Book.xml", DatasetXml({{1, "A"}}, "sub/Book.dat"));
    EXPECT_EQ(Load(), "");
}

// B is written before A, so the expected order comes from the names and not from the order of
// creation. The empty XML files are listed all the same, because listing does not look at their
// content. The directory "C.xml" is left out although its name fits.
TEST_F(TrackerDatasetFiles, ThePackagedDatasetsAreTheXmlFilesOfTheFolderInNameOrder) {
    const fs::path streaming = dir_.path();
    // At this point the test has written nothing: a root without datasets gives an empty list, not
    // an error.
    EXPECT_TRUE(PackagedTrackerDatasets(streaming).empty());
    WriteText(folder() / "B.xml", "");
    WriteText(folder() / "A.xml", "");
    WriteText(folder() / "A.dat", "");
    WriteText(folder() / "notes.txt", "");
    fs::create_directories(folder() / "C.xml");
    EXPECT_EQ(PackagedTrackerDatasets(streaming), (std::vector<std::string>{"A.xml", "B.xml"}));
    EXPECT_TRUE(PackagedTrackerDatasets("").empty());
}

TEST_F(TrackerDatasetFiles, LoadingAllReportsEachBrokenDatasetAndKeepsTheRest) {
    const fs::path streaming = dir_ / "streaming";
    const fs::path copied = dir_ / "copied";
    // The first argument is where the packaged names are listed and the second is where those
    // files are read from. Passing the same folder twice reads the packaged files directly.
    TrackerDatasetLoad none = LoadTrackerDatasets(streaming, streaming);
    EXPECT_TRUE(none.datasets.empty());
    EXPECT_EQ(none.errors, std::vector<std::string>{"no dataset: " + (streaming / "ImageTargets").string() +
                                                    " holds no .xml file"});

    WriteDataset(streaming / "ImageTargets", {{1, "A"}});
    // This XML stops inside its root tag. Its error must not cost the valid dataset next to it.
    WriteText(streaming / "ImageTargets" / "Broken.xml", "<TrackerDataset");
    TrackerDatasetLoad load = LoadTrackerDatasets(streaming, streaming);
    ASSERT_EQ(load.datasets.size(), 1u);
    EXPECT_EQ(load.datasets[0].name, "Book");
    ASSERT_EQ(load.errors.size(), 1u);
    EXPECT_TRUE(load.errors[0].starts_with("dataset " + (streaming / "ImageTargets" / "Broken.xml").string()))
        << load.errors[0];

    // Read from the copy: the packaged list says which files to look for there.
    TrackerDatasetLoad fromCopy = LoadTrackerDatasets(streaming, copied);
    EXPECT_TRUE(fromCopy.datasets.empty());
    ASSERT_EQ(fromCopy.errors.size(), 2u);
    EXPECT_EQ(fromCopy.errors[0],
              "cannot read dataset " + (copied / "ImageTargets" / "Book.xml").string() + ": no such file");
}

} // namespace
} // namespace engine::test
