// charset_references.cpp -- character references to characters the handheld
// lacks ("&#1087;", "&#x43F;", "&alpha;"), made ready for the transliteration:
// in a page read as UTF-8 each becomes the character itself, so that it is
// transliterated in one run with the letters written out around it (scripts
// whose letters depend on their neighbours need the whole word); in a modern
// page read in the handheld's own set, a run of them becomes its
// transliteration. References are taken as the reading that follows takes
// them, so nothing the tokenizer would keep as written is changed.
#include <cstring>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/common.h"
#include "common/windows1252.h"
#include "tokenizer/tokenizer.h"

namespace {

const uint32_t kReplacement = 0xFFFD;
const size_t kLongestNumber = 9;  // significant digits; more is no character

struct ReferenceRead {
    size_t end = 0;  // one past the reference
    uint32_t first = 0;
    uint32_t second = 0;  // 0 when it stands for one character
};

bool referenceIsHexDigit(char c) {
    return CommonIsAsciiDigit(c) || (CommonLowerChar(c) >= 'a' && CommonLowerChar(c) <= 'f');
}
bool referenceIsAlphanumeric(char c) { return CommonIsAsciiDigit(c) || CommonIsAsciiLetter(c); }

// A numeric reference after its "&#" at text[at]; the classic reading needs
// its ";", the modern one does not.
bool referenceNumber(const std::string& text, size_t at, bool modern, ReferenceRead& read) {
    const size_t n = text.size();
    bool hex = at < n && (text[at] == 'x' || text[at] == 'X');
    size_t digits = hex ? at + 1 : at;
    size_t end = digits;
    while (end < n && (hex ? referenceIsHexDigit(text[end]) : CommonIsAsciiDigit(text[end]))) ++end;
    if (end == digits) return false;
    bool semicolon = end < n && text[end] == ';';
    if (!semicolon && !modern) return false;
    size_t first = digits;
    while (first + 1 < end && text[first] == '0') ++first;
    int32_t code = static_cast<int32_t>(kReplacement);
    if (end - first <= kLongestNumber) code = CharsetReference(((hex ? "#x" : "#") + text.substr(first, end - first)).c_str());
    read.first = static_cast<uint32_t>(code);
    read.second = 0;
    read.end = semicolon ? end + 1 : end;
    return true;
}

// The reference whose "&" is at text[at], as the reading takes it: the
// modern one with every name of HTML5, the classic one with those of HTML 4;
// names only with their ";". False when the reading keeps it as written.
bool referenceAt(const std::string& text, size_t at, bool modern, ReferenceRead& read) {
    const size_t n = text.size();
    size_t start = at + 1;
    if (start < n && text[start] == '#') return referenceNumber(text, start + 1, modern, read);
    size_t end = start;
    while (end < n && referenceIsAlphanumeric(text[end])) ++end;
    if (end == start || end >= n || text[end] != ';') return false;
    if (modern) {
        ModernReference reference;
        if (end - start >= kModernReferenceLongest ||
            !ModernNamedReference(std::string_view(text.data() + start, end - start + 1), reference))
            return false;
        read.first = reference.first;
        read.second = reference.second;
    } else {
        if (end - start > kTokenNameLimit) return false;
        int32_t code = CharsetReference(text.substr(start, end - start).c_str());
        if (code < 0) return false;
        read.first = static_cast<uint32_t>(code);
        read.second = 0;
    }
    read.end = end + 1;
    return true;
}

// True when the reference stands for a character the handheld lacks.
bool referenceLacking(const ReferenceRead& read) {
    if (read.first == kReplacement) return false;
    return CharsetLacks(read.first) || (read.second != 0 && CharsetLacks(read.second));
}

// True when it stands for a character the handheld shows as nothing (a
// combining mark, a zero-width character): one inside a run of letters it
// lacks belongs to that run (Arabic vowel signs, for instance).
bool referenceSilent(const ReferenceRead& read) {
    std::string bytes;
    CharsetAppend(read.first, bytes);
    if (read.second != 0) CharsetAppend(read.second, bytes);
    return bytes.empty();
}

void referenceAppend(const ReferenceRead& read, std::string& out) {
    CommonAppendUTF8(out, read.first);
    if (read.second != 0) CommonAppendUTF8(out, read.second);
}

// The character a byte of the handheld's set stands for.
uint32_t referenceHandheldCode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) return kWindows1252High[byte - 0x80];
    return byte;
}

// UTF-8 text in the handheld's bytes, its "<", ">" and "&" as references.
void referenceAppendHandheld(const std::string& utf8, std::string& out) {
    std::string bytes;
    for (size_t pos = 0; pos < utf8.size();) CharsetAppend(CharsetDecode(utf8.c_str(), pos), bytes);
    for (char c : bytes) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out.push_back(c);
    }
}

}  // namespace

void CharsetSpellReferences(std::string& text, size_t from, bool modern) {
    std::string out;
    size_t copied = 0;  // text before it is in out
    bool inTag = false;
    for (size_t pos = from; pos < text.size(); ++pos) {
        char c = text[pos];
        if (modern) {
            const void* amp = std::memchr(text.data() + pos, '&', text.size() - pos);
            if (amp == nullptr) break;
            pos = static_cast<size_t>(static_cast<const char*>(amp) - text.data());
        } else if (c == '<' || c == '>') {
            // The classic reading decodes references in text only.
            inTag = c == '<';
            continue;
        } else if (c != '&' || inTag) {
            continue;
        }
        ReferenceRead read;
        if (!referenceAt(text, pos, modern, read) || !(referenceLacking(read) || referenceSilent(read))) continue;
        out.append(text, copied, pos - copied);
        referenceAppend(read, out);
        copied = read.end;
        pos = read.end - 1;
    }
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

void CharsetTransliterateReferences(std::string& text, CharsetRun& run) {
    std::string out;
    size_t copied = 0;
    const long documents = run.documents;
    const long before = run.transliterated;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const void* amp = std::memchr(text.data() + pos, '&', text.size() - pos);
        if (amp == nullptr) break;
        pos = static_cast<size_t>(static_cast<const char*>(amp) - text.data());
        ReferenceRead read;
        if (!referenceAt(text, pos, true, read) || !referenceLacking(read)) continue;
        // The run: this reference and those that follow it directly.
        std::string piece;
        size_t end = pos;
        while (end < text.size() && text[end] == '&' && referenceAt(text, end, true, read) &&
               (referenceLacking(read) || referenceSilent(read))) {
            referenceAppend(read, piece);
            end = read.end;
        }
        std::string latin = CharsetTransliterateText(piece, run);
        out.append(text, copied, pos - copied);
        // A blank where the run meets a letter, as for letters written out.
        size_t start = 0;
        if (pos > 0 && CharsetIsLetter(referenceHandheldCode(static_cast<unsigned char>(text[pos - 1]))) &&
            CharsetIsLetter(CharsetDecode(latin.c_str(), start)))
            out.push_back(' ');
        referenceAppendHandheld(latin, out);
        size_t last = latin.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(latin[last]) & 0xC0) == 0x80) --last;
        if (end < text.size() && CharsetIsLetter(CharsetDecode(latin.c_str(), last)) &&
            CharsetIsLetter(referenceHandheldCode(static_cast<unsigned char>(text[end]))))
            out.push_back(' ');
        copied = end;
        pos = end - 1;
    }
    run.documents = documents + (run.transliterated > before ? 1 : 0);
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}
