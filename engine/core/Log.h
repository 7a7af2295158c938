#pragma once
// The engine log: one message per line, fanned out to any number of sinks.

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
};

// Prints info lines as they are and prefixes warnings and errors.
class StdoutSink final : public LogSink {
public:
    void Write(const LogLine& line) override;
};

class FileSink final : public LogSink {
public:
    explicit FileSink(const std::string& path);
    bool ok() const { return out_.good(); }
    void Write(const LogLine& line) override;

private:
    std::ofstream out_;
};

// Keeps every line; what session checks and tests read.
class MemorySink final : public LogSink {
public:
    void Write(const LogLine& line) override { lines_.push_back(line); }
    const std::vector<LogLine>& lines() const { return lines_; }
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    std::size_t Count(std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
};

// Installs a memory sink for the lifetime of the guard (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture() : sink_(std::make_shared<MemorySink>()) { Log::AddSink(sink_); }
    ~ScopedLogCapture() { Log::RemoveSink(sink_); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    MemorySink& sink() { return *sink_; }
    bool Contains(std::string_view text) const { return sink_->Contains(text); }
    std::size_t Count(std::string_view text) const { return sink_->Count(text); }

private:
    std::shared_ptr<MemorySink> sink_;
};

} // namespace engine
