/*
 * Reads lists of image targets from XML and checks each against its binary data file.
 * LoadTrackerDatasets takes the names packaged in the streaming assets and loads each through
 * LoadTrackerDataset from the folder under the read root. That parses the XML, resolves the data
 * file it names and compares the two before giving out a dataset. Problems travel as text: the
 * inner checks return a message, empty for none, and LoadTrackerDataset puts the file's name in
 * front.
 */
#include "engine/tracking/TrackerDataset.h"

#include "engine/platform/FileSystem.h"
#include "engine/tracking/XmlReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <unordered_map>

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDataMagic = "SBTD";
constexpr int kDataVersion = 1;
// 4 bytes of magic, 2 of version and 2 of target count.
constexpr std::size_t kDataHeaderBytes = 8;
// Both limits come from the data file, which stores an id in 16 bits and a name's length in 8:
// 65535 and 255.
constexpr int kMaxTargetId = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kMaxNameBytes = std::numeric_limits<std::uint8_t>::max();

std::string AtLine(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// "" when every attribute of `element` is one of `allowed`.
std::string UnknownAttribute(const XmlElement& element, std::initializer_list<std::string_view> allowed) {
    for (const XmlAttribute& a : element.attributes)
        if (std::find(allowed.begin(), allowed.end(), a.name) == allowed.end())
            return AtLine(element.line, "unknown attribute '" + a.name + "' in <" + element.name + ">");
    return {};
}

// from_chars would take a leading minus, hence the test for a digit first. "12" gives 12; "12a"
// stops early and a number too big for int sets ec, so both are refused.
bool ParseWholeInt(std::string_view text, int& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "inf" and "nan", which the finite test refuses, and 0 fails the last test.
// The decimal point is a dot in every locale.
bool ParsePositive(std::string_view text, float& value) {
    if (text.empty() || text.front() == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) && value > 0.0f;
}

// Runs of spaces yield no empty words, so two numbers with three spaces between them still give
// two words. The words are views into text, which must outlive them.
std::vector<std::string_view> SplitSpaces(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Positions in dataset.targets by id and by name. Positions stay valid as the vector grows, which
// pointers into it would not.
struct TargetIndex {
    std::unordered_map<int, std::size_t> ids;
    std::unordered_map<std::string, std::size_t> names;
};

// Checks one element and fills target, returning "" on success. It adds nothing to the dataset or
// the index; the caller does so once this has passed, and drops the target on failure.
std::string ReadTarget(const XmlElement& element, const TrackerDataset& dataset, const TargetIndex& index,
                       ImageTargetInfo& target) {
    const std::string where = "<ImageTarget> of line " + std::to_string(element.line);
    if (element.name != "ImageTarget")
        return AtLine(element.line, "<" + element.name + "> is not allowed in <TrackerDataset>");
    if (!element.children.empty())
        return AtLine(element.children.front().line, "<ImageTarget> holds no elements");
    if (std::string unknown = UnknownAttribute(element, {"id", "name", "size"}); !unknown.empty())
        return unknown;
    // The dereferences below rely on all three attributes being present.
    for (const char* required : {"id", "name", "size"})
        if (!element.Attribute(required))
            return AtLine(element.line, "<ImageTarget> has no '" + std::string(required) + "'");

    const std::string& id = *element.Attribute("id");
    if (!ParseWholeInt(id, target.id) || target.id < 1 || target.id > kMaxTargetId)
        return AtLine(element.line, "id '" + id + "' is not a whole number from 1 to 65535");
    target.name = *element.Attribute("name");
    if (target.name.empty()) return AtLine(element.line, "<ImageTarget> has an empty name");
    if (target.name.size() > kMaxNameBytes)
        return AtLine(element.line, "the name of " + where + " is longer than 255 bytes");
    // Looked up by index rather than by scanning, so a large dataset checks in linear time.
    if (auto taken = index.ids.find(target.id); taken != index.ids.end())
        return AtLine(element.line,
                      "id " + id + " is taken by '" + dataset.targets[taken->second].name + "'");
    if (index.names.contains(target.name))
        return AtLine(element.line, "'" + target.name + "' is listed twice");
    const std::string& size = *element.Attribute("size");
    const auto words = SplitSpaces(size);
    if (words.size() != 2 || !ParsePositive(words[0], target.size.x) ||
        !ParsePositive(words[1], target.size.y))
        return AtLine(element.line, "size '" + size + "' of '" + target.name +
                                        "' is not two positive numbers (width height)");
    return {};
}

// Little-endian: bytes 0x2C 0x01 give 44 + 256 = 300. The casts keep bytes of 0x80 and up from
// turning negative where char is signed. The caller must make sure that at + 1 lies within bytes.
unsigned ReadU16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

// Linear search by exact name. The pointer is into targets and does not outlast a change to that
// vector.
const ImageTargetInfo* TrackerDataset::Find(std::string_view targetName) const {
    for (const ImageTargetInfo& target : targets)
        if (target.name == targetName) return &target;
    return nullptr;
}

// Fills in the data file's name and the targets; name, xmlFile and dataFile are left for
// LoadTrackerDataset. The first problem found ends the parse.
std::optional<TrackerDataset> ParseTrackerDatasetXml(std::string_view text, std::string& error) {
    std::optional<XmlElement> root = ParseXml(text, error);
    if (!root) return std::nullopt;
    auto fail = [&error](std::string what) {
        error = std::move(what);
        return std::nullopt;
    };
    if (root->name != "TrackerDataset")
        return fail(AtLine(root->line, "the root element is <" + root->name + ">, not <TrackerDataset>"));
    if (std::string unknown = UnknownAttribute(*root, {"version", "data"}); !unknown.empty())
        return fail(unknown);
    const std::string* version = root->Attribute("version");
    if (!version) return fail(AtLine(root->line, "<TrackerDataset> has no 'version'"));
    if (*version != std::to_string(kDataVersion))
        return fail(AtLine(root->line, "dataset version '" + *version + "' is not supported (1)"));
    const std::string* data = root->Attribute("data");
    if (!data || data->empty()) return fail(AtLine(root->line, "<TrackerDataset> names no 'data' file"));

    TrackerDataset dataset;
    dataset.data = *data;
    TargetIndex index;
    for (const XmlElement& child : root->children) {
        ImageTargetInfo target;
        if (std::string problem = ReadTarget(child, dataset, index, target); !problem.empty())
            return fail(problem);
        // size() is the position the target is about to take, so the index is filled before
        // push_back; the name must also be copied before the move.
        index.ids.emplace(target.id, dataset.targets.size());
        index.names.emplace(target.name, dataset.targets.size());
        dataset.targets.push_back(std::move(target));
    }
    if (dataset.targets.empty()) return fail(AtLine(root->line, "<TrackerDataset> lists no <ImageTarget>"));
    return dataset;
}

// Walks the records once for structure, then matches them to the XML by name. The descriptor bytes
// are skipped over, not looked at.
std::string CheckTrackerData(std::string_view bytes, const TrackerDataset& dataset) {
    if (bytes.size() < kDataHeaderBytes)
        return "too short for its header (" + std::to_string(bytes.size()) + " bytes)";
    if (bytes.substr(0, kDataMagic.size()) != kDataMagic) return "does not start with \"SBTD\"";
    if (unsigned version = ReadU16(bytes, 4); version != kDataVersion)
        return "version " + std::to_string(version) + " is not supported (1)";
    const unsigned count = ReadU16(bytes, 6);

    struct Record {
        int id;
        std::string_view name;
    };
    std::vector<Record> records;
    std::size_t at = kDataHeaderBytes;
    // A record for "Cover" takes 3 + 5 + 256 = 264 bytes, so a file with that one target has 272.
    // Both parts are checked before at moves past them, so at never exceeds bytes.size() and the
    // subtractions cannot wrap round.
    for (unsigned i = 0; i < count; ++i) {
        const std::string cut =
            "target " + std::to_string(i + 1) + " of " + std::to_string(count) + " is cut short";
        if (bytes.size() - at < 3) return cut;
        const int id = static_cast<int>(ReadU16(bytes, at));
        const std::size_t nameBytes = static_cast<unsigned char>(bytes[at + 2]);
        at += 3;
        if (bytes.size() - at < nameBytes + kTrackerDescriptorBytes) return cut;
        records.push_back({id, bytes.substr(at, nameBytes)});
        at += nameBytes + kTrackerDescriptorBytes;
    }
    if (const std::size_t extra = bytes.size() - at; extra > 0)
        return extra == 1 ? "1 byte follows the last target"
                          : std::to_string(extra) + " bytes follow the last target";
    // ParseTrackerDatasetXml lets no name in twice, so with equal counts, finding each XML name
    // below also rules out extra or repeated records.
    if (records.size() != dataset.targets.size())
        return "holds " + std::to_string(records.size()) + (records.size() == 1 ? " target" : " targets") +
               ", its XML lists " + std::to_string(dataset.targets.size());
    // The keys are views into bytes and the values point into records, which must not grow from
    // here on.
    std::unordered_map<std::string_view, const Record*> byName;
    for (const Record& r : records)
        byName.emplace(r.name, &r); // the first record of a name, as a scan would find it
    for (const ImageTargetInfo& target : dataset.targets) {
        auto found = byName.find(target.name);
        if (found == byName.end()) return "holds no target '" + target.name + "'";
        const Record* record = found->second;
        if (record->id != target.id)
            return "target '" + target.name + "' has id " + std::to_string(record->id) + ", its XML says " +
                   std::to_string(target.id);
    }
    return {};
}

std::optional<TrackerDataset> LoadTrackerDataset(const fs::path& folder, std::string_view xmlName,
                                                 std::string& error) {
    const fs::path named = folder / xmlName;
    const std::optional<fs::path> xml = ResolveInside(folder, xmlName);
    // The failing returns use the comma operator: error is assigned first, then std::nullopt is
    // returned.
    if (!xml) return error = "dataset " + named.string() + " lies outside " + folder.string(), std::nullopt;
    std::string why;
    const std::optional<std::string> text = ReadWholeFile(*xml, why);
    if (!text) return error = "cannot read dataset " + named.string() + ": " + why, std::nullopt;
    std::optional<TrackerDataset> dataset = ParseTrackerDatasetXml(*text, why);
    if (!dataset) return error = "dataset " + named.string() + ": " + why, std::nullopt;

    dataset->name = fs::path(xmlName).stem().string();
    dataset->xmlFile = *xml;
    // Relative to the XML's own folder: "books/A.xml" naming "A.dat" gives "books/A.dat". The name
    // comes from the file's content, so it is resolved against folder before anything is read.
    const fs::path dataNamed = fs::path(xmlName).parent_path() / dataset->data;
    const std::optional<fs::path> data = ResolveInside(folder, dataNamed);
    if (!data)
        return error = "dataset " + named.string() + ": its data file '" + dataset->data + "' lies outside " +
                       folder.string(),
               std::nullopt;
    dataset->dataFile = *data;
    const std::optional<std::string> bytes = ReadWholeFile(*data, why);
    if (!bytes)
        return error = "cannot read data file " + (folder / dataNamed).string() + ": " + why, std::nullopt;
    if (std::string problem = CheckTrackerData(*bytes, *dataset); !problem.empty())
        return error = "data file " + (folder / dataNamed).string() + ": " + problem, std::nullopt;
    return dataset;
}

std::vector<std::string> PackagedTrackerDatasets(const fs::path& streamingAssets) {
    std::vector<std::string> names;
    if (streamingAssets.empty()) return names;
    std::error_code ec;
    // The error_code forms do not throw on file errors: a missing folder gives an empty list, and
    // an error part way ends the listing with the names found so far.
    for (fs::directory_iterator it(streamingAssets / kTrackerDatasetFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() == ".xml" && it->is_regular_file(ec)) names.push_back(file.filename().string());
    }
    // Directory order is unspecified; sorting fixes the order in which datasets load and errors
    // are listed.
    std::sort(names.begin(), names.end());
    return names;
}

// The names come from streamingAssets but the files from readRoot, so a dataset present only under
// readRoot is not loaded, and one missing there gives an error.
TrackerDatasetLoad LoadTrackerDatasets(const fs::path& streamingAssets, const fs::path& readRoot) {
    TrackerDatasetLoad load;
    const std::vector<std::string> names = PackagedTrackerDatasets(streamingAssets);
    if (names.empty()) {
        load.errors.push_back("no dataset: " + (streamingAssets / kTrackerDatasetFolder).string() +
                              " holds no .xml file");
        return load;
    }
    if (readRoot.empty()) {
        load.errors.push_back("no folder to read the datasets from");
        return load;
    }
    const std::optional<fs::path> folder = ResolveInside(readRoot, kTrackerDatasetFolder);
    if (!folder) {
        load.errors.push_back("no dataset folder: " + (readRoot / kTrackerDatasetFolder).string() +
                              " lies outside " + readRoot.string());
        return load;
    }
    // A dataset that fails adds one error and the rest still load, so both lists can be filled.
    for (const std::string& name : names) {
        std::string error;
        if (auto dataset = LoadTrackerDataset(*folder, name, error))
            load.datasets.push_back(std::move(*dataset));
        else
            load.errors.push_back(std::move(error));
    }
    return load;
}

} // namespace engine
