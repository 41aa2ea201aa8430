// The warning reporter: each report on a line of its own, built whole and
// cut to 99 characters.
#include <gtest/gtest.h>

#include <string>

#include "common/common.h"
#include "tests/test_util.h"

TEST(Reporter, Forms) {
    CaptureStdout capture;
    ReportMessage("");
    ReportMessage("plain");
    ReportNumber("Used is ", 1234);
    ReportNumber("n=", -7);
    ReportQuoted("There is no renderer for ", "BLINK");
    EXPECT_EQ("\r\n\n\r\nplain\n\r\nUsed is 1234\n\r\nn=-7\n\r\nThere is no renderer for 'BLINK'\n", capture.Finish());
}

TEST(Reporter, LongTextsAreCutTo99Characters) {
    std::string name(200, 'n');
    CaptureStdout capture;
    ReportQuoted("Bad link in ", name);
    ReportNumber(std::string(98, 'x'), 12345);
    ReportMessage(name);  // the plain form prints what it is given
    std::string expected = "\r\nBad link in '" + std::string(99 - 13, 'n') + "\n" + "\r\n" + std::string(98, 'x') +
                           "1\n" + "\r\n" + name + "\n";
    EXPECT_EQ(expected, capture.Finish());
}

TEST(Reporter, FormatDecimal) {
    std::string text = "old";
    FormatDecimal(text, 0);
    EXPECT_EQ("0", text);
    FormatDecimal(text, 65535);
    EXPECT_EQ("65535", text);
    FormatDecimal(text, -2147483647L - 1);
    EXPECT_EQ("-2147483648", text);
}
