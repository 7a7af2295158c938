/*
 * Keeps one list of sinks for the whole program and passes each line to them in the order they
 * were added. With no sink in the list a line goes nowhere.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {
// A local static is built on first use, so logging also works from the constructors of other
// static objects.
std::vector<std::shared_ptr<LogSink>>& Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}

const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    default:
        return "";
    }
}
} // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, std::string(text)};
    // Copy so a sink may remove itself while writing.
    auto sinks = Sinks();
    // The copied pointers also keep a sink alive until the loop ends if it is removed meanwhile.
    for (auto& sink : sinks)
        sink->Write(line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    Sinks().push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& sinks = Sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::ClearSinks() {
    Sinks().clear();
}

void StdoutSink::Write(const LogLine& line) {
    std::fputs(Prefix(line.level), stdout);
    // Writing by length keeps a zero byte in the text from cutting the line short.
    std::fwrite(line.text.data(), 1, line.text.size(), stdout);
    std::fputc('\n', stdout);
}

FileSink::FileSink(const std::string& path) : out_(path, std::ios::out | std::ios::trunc) {}

void FileSink::Write(const LogLine& line) {
    out_ << Prefix(line.level) << line.text << '\n';
    // Flushing each line hands it to the system at once, so it is not left in the buffer if the
    // program crashes.
    out_.flush();
}

// Counts lines, not occurrences: a line holding the text twice counts once.
std::size_t MemorySink::Count(std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(text) != std::string_view::npos;
    }));
}

} // namespace engine
