// test_util.h -- running the real programs in temporary directories.
#pragma once

#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct RunResult {
    int status = -1;      // exit code, or -1 when the program did not exit normally
    std::string output;   // everything written to standard output
    std::string errors;   // everything written to standard error
};

// Runs a program with the arguments in the directory, feeding it the input
// on standard input (empty input: end of file at once).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& input = "");

// What leafconv printed before it stores its records or says that nothing was
// written: the banner and the messages of each document.
std::string RunMessagesBeforeTotals(const RunResult& run);

// A Python test server (a script that prints its port on its first line and
// serves 127.0.0.1 until it is terminated), started with one argument;
// stopped when the object goes away. Running() is false when no port came
// within ten seconds.
class LoopbackServer {
public:
    LoopbackServer(const std::string& script, const std::string& argument);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Url(const std::string& path) const { return "http://" + Host() + path; }
    bool Running() const { return port_ > 0; }

private:
    int pid_ = -1;
    int port_ = 0;
};

// Writes bytes to a file, creating its parent directories.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Bytes written as a string literal is awkward for binary data: Bytes({5, 6, 0, 2}).
std::string Bytes(const std::vector<int>& values);
// A readable hex dump for failure messages.
std::string Hex(const std::string& bytes);

// A document record as the converter lays it out: key, zero, "X" when the
// body is compressed, the body length in digits, zero, the body.
std::string DocumentRecord(const std::string& key, const std::string& body, bool compressed = false);
// The compressed form of input, as CompressionBuffer makes it.
std::string Compressed(const std::string& input);
// Writes a database (creator "LFCV", type "DATA") holding the records as
// given, with the converter's own writer; its messages are swallowed.
bool WriteDatabase(const std::string& path, const std::string& name,
                   const std::vector<std::string>& records);

// Captures what the current process writes to standard output while it lives.
class CaptureStdout {
public:
    CaptureStdout();
    ~CaptureStdout();
    std::string Finish();  // stops capturing and returns the text

private:
    int saved_ = -1;
    std::string file_;
    bool done_ = false;
};
