// convert.cpp -- text in a declared character set converted to UTF-8 by ICU's
// converters, for pages and feeds alike.
#include <climits>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

#include "charset/charset.h"

// The input is converted twice: once only to measure the UTF-8 length, then again into a buffer of
// exactly that size.
bool CharsetConvertToUTF8(std::string_view bytes, const char* encoding, std::string& utf8) {
    // Input over a quarter of INT32_MAX is refused, so its length fits ICU's int32_t.
    if (bytes.size() > static_cast<size_t>(INT32_MAX) / 4) return false;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(CharsetConverterName(encoding), &status);
    if (U_FAILURE(status)) return false;
    const int32_t length = static_cast<int32_t>(bytes.size());
    status = U_ZERO_ERROR;
    // With no buffer, ICU only reports the length needed and sets an overflow status, which is why
    // status is cleared again below.
    int32_t needed = ucnv_toAlgorithmic(UCNV_UTF8, converter, nullptr, 0, bytes.data(), length, &status);
    std::string converted(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    // The reset clears state left by the measuring pass, so the second pass starts afresh.
    ucnv_resetToUnicode(converter);
    ucnv_toAlgorithmic(UCNV_UTF8, converter, converted.data(), needed, bytes.data(), length, &status);
    ucnv_close(converter);
    // On failure utf8 keeps its old contents.
    if (U_FAILURE(status)) return false;
    utf8.swap(converted);
    return true;
}
