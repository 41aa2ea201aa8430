/*
 * Provides the helpers behind the converter's tests: scratch directories, running a program as a
 * child process with files for its three standard streams, whole-file reading and writing,
 * byte-string builders, standard-output capture, document records and databases built with the
 * converter's own compression and writer, and a Python loopback server. RunProgram stages its
 * streams through a TempDir and reads them back with ReadFile. WriteDatabase silences the writer
 * with CaptureStdout. CaptureStdout swaps file descriptor 1 underneath stdio, so stdout is flushed
 * before each swap to keep buffered text on the right side of it.
 */
#include "tests/test_util.h"

#include "database/database.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the trailing six X's in place, so the pattern is copied into a writable,
    // zero-terminated buffer first.
    std::string pattern = (fs::temp_directory_path() / "leaftest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when the removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& input) {
    TempDir scratch;
    std::string inPath = scratch / "stdin", outPath = scratch / "stdout", errPath = scratch / "stderr";
    WriteFile(inPath, input);
    // Pending standard-output text is written out before fork, so the child starts with an empty
    // copy of the stdio buffer.
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 126 marks a failure to open the stream files or to enter the directory, and
        // 127 below marks a failed execv, so both reach the test through result.status.
        if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // argv[0] is the program path itself, followed by the arguments and the terminating null
        // pointer that execv requires.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    // status stays -1 unless fork succeeded, the wait returned this child and the child exited
    // normally. A killed child keeps -1, and its stream files are still read.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.output = ReadFile(outPath);
    result.errors = ReadFile(errPath);
    return result;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::path target(path);
    // A bare file name has no parent path and skips directory creation.
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened yields no characters, so the result is an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool FileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

std::string Bytes(const std::vector<int>& values) {
    std::string bytes;
    // Each value keeps only its low eight bits, so 0x105 becomes byte 5.
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Bytes are taken as unsigned so both nibble indexes fall in 0-15; "\x05\xAB" prints as "05
    // AB".
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

CaptureStdout::CaptureStdout() {
    std::fflush(stdout);
    // mkstemp fills in the X's and opens the file; the name is kept so Finish can read the file
    // and remove it.
    char name[] = "/tmp/leafcapture-XXXXXX";
    int fd = ::mkstemp(name);
    file_ = name;
    // The original descriptor 1 is duplicated before it is replaced so Finish can restore it. The
    // temporary descriptor can be closed because descriptor 1 now refers to the same file.
    saved_ = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
}

std::string CaptureStdout::Finish() {
    // Restoring happens once. A later call reads the already removed file and so returns an empty
    // string.
    if (!done_) {
        // Flushing before the restore sends stdio's buffered text into the capture file rather
        // than to the real stdout.
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        done_ = true;
    }
    std::string text = ReadFile(file_);
    ::unlink(file_.c_str());
    return text;
}

CaptureStdout::~CaptureStdout() {
    if (!done_) Finish();
}

std::string DocumentRecord(const std::string& key, const std::string& body, bool compressed) {
    // Example: key "K", body "abc", compressed gives "K\0X3\0abc".
    std::string record = key + '\0';
    if (compressed) record += 'X';
    return record + std::to_string(body.size()) + '\0' + body;
}

std::string Compressed(const std::string& input) {
    // After Compress, buffer.length is taken as the size of the result.
    CompressionBuffer buffer(static_cast<uint32_t>(input.size()));
    // memcpy is skipped for empty input.
    if (!input.empty()) std::memcpy(buffer.buffer, input.data(), input.size());
    buffer.length = static_cast<uint32_t>(input.size());
    buffer.Compress();
    return std::string(reinterpret_cast<const char*>(buffer.buffer), buffer.length);
}

bool WriteDatabase(const std::string& path, const std::string& name,
                   const std::vector<std::string>& records) {
    PilotDB* db = PilotDBCreate(path, "LFCV", "DATA", name.c_str(), 0, 0, 0);
    if (db == nullptr) return false;
    for (const std::string& record : records)
        PilotDBAddRecord(db, reinterpret_cast<const unsigned char*>(record.data()),
                         static_cast<uint16_t>(record.size()));
    // The capture lives until the function returns, so anything PilotDBWriteAndFree prints is
    // swallowed.
    CaptureStdout quiet;
    return PilotDBWriteAndFree(db);
}

std::string RunMessagesBeforeTotals(const RunResult& run) {
    size_t end = run.output.size();
    // The output is cut at whichever marker appears first; with neither marker present the whole
    // output is returned.
    for (const char* marker : {"\nStoring records ...\n", "No document was "}) {
        size_t at = run.output.find(marker);
        if (at != std::string::npos && at < end) end = at;
    }
    return run.output.substr(0, end);
}

LoopbackServer::LoopbackServer(const std::string& script, const std::string& argument) {
    int out[2];
    // If the pipe fails, pid_ stays -1 and port_ stays 0, so Running() is false and the destructor
    // has nothing to stop.
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execlp("python3", "python3", script.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Before each byte the loop waits up to ten seconds. Reading stops at the first newline, at
    // end of file or on a timeout.
    struct pollfd wait = {out[0], POLLIN, 0};
    std::string line;
    char c;
    while (::poll(&wait, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    // atoi gives 0 for an empty or non-numeric line, which Running() reports as no server.
    port_ = std::atoi(line.c_str());
}

LoopbackServer::~LoopbackServer() {
    // pid_ is positive only in the parent after a successful fork, so only a started child is
    // terminated and reaped.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
