// report.cpp -- the warning reporter of the converter and its modules. Each
// report starts on a fresh line (carriage return, line feed) so that it
// stands alone even when it interrupts a progress line.
#include <cstdio>
#include <string>

#include "common/common.h"

namespace {

// Reports are built whole before they are printed, and cut to 99 characters
// as the fixed report line allows.
const size_t kReportLimit = 99;

void reportCut(std::string& text) {
    if (text.size() > kReportLimit) text.resize(kReportLimit);
}

}  // namespace

void ReportMessage(const std::string& text) {
    std::fputs("\r\n", stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void ReportNumber(const std::string& text, long number) {
    std::string line = text + std::to_string(number);
    reportCut(line);
    ReportMessage(line);
}

void ReportQuoted(const std::string& text, const std::string& quoted) {
    std::string line = text + "'" + quoted + "'";
    reportCut(line);
    ReportMessage(line);
}

void FormatDecimal(std::string& destination, long number) { destination = std::to_string(number); }
