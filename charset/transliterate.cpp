// transliterate.cpp -- letters the handheld cannot show, written in its own
// letters: each run of characters that has no place in the handheld's set
// (nor a stand-in or a decomposition there) goes through ICU's transliterator
// to Latin and then to ASCII, as one piece so that scripts whose letters
// depend on their neighbours come out right. Characters the handheld has are
// never touched, so text that needs no transliteration costs one look at each
// byte above 127.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <utf8proc.h>

#include "common/common.h"
#include "charset/charset.h"

struct CharsetIcu {
    std::unique_ptr<icu::Transliterator> transliterator;
    bool failed = false;  // ICU could not make it: runs stay as they are
    // Short runs as ICU wrote them: a page repeats its symbols and words.
    std::unordered_map<std::string, std::string> known;
};

void CharsetIcuDeleter::operator()(CharsetIcu* icu) const { delete icu; }

namespace {

const uint32_t kReplacement = 0xFFFD;
const uint64_t kHighBits = 0x8080808080808080ull;  // eight bytes of ASCII have none
const char kTransliteration[] = "Any-Latin; Latin-ASCII";
const size_t kKnownLength = 24;  // bytes of a run kept with its transliteration
const size_t kKnownRuns = 4096;

enum TransliterateFit { FIT_SHOWN, FIT_SILENT, FIT_NONE };

// How the handheld takes a character: shown, dropped (a combining mark), or
// only as "?".
TransliterateFit transliterateFit(uint32_t code) {
    std::string bytes;
    CharsetAppend(code, bytes);
    if (bytes.empty()) return FIT_SILENT;
    return bytes == "?" ? FIT_NONE : FIT_SHOWN;
}

bool transliterateIsLetter(uint32_t code) {
    if (code < 0x80) return (code | 0x20) >= 'a' && (code | 0x20) <= 'z';
    utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(code));
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
}

icu::Transliterator* transliterateIcu(CharsetRun& run) {
    if (!run.icu) run.icu.reset(new CharsetIcu);
    if (!run.icu->transliterator && !run.icu->failed) {
        UErrorCode status = U_ZERO_ERROR;
        run.icu->transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8(kTransliteration), UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !run.icu->transliterator) {
            run.icu->transliterator.reset();
            run.icu->failed = true;
        }
    }
    return run.icu->transliterator.get();
}

// The letters of UTF-8 text that the handheld can only show as "?".
long transliterateLostLetters(const std::string& text) {
    long lost = 0;
    for (size_t pos = 0; pos < text.size();) {
        uint32_t code = CharsetDecode(text.c_str(), pos);
        if (transliterateIsLetter(code) && transliterateFit(code) == FIT_NONE) ++lost;
    }
    return lost;
}

// The run's characters (UTF-8) as ICU writes them ("" when ICU changes
// nothing: they stay as they are). The run's characters count as
// transliterated, and the letters left outside the handheld's set as lost.
std::string transliterateRun(const std::string& piece, size_t characters, CharsetRun& run) {
    icu::Transliterator* transliterator = transliterateIcu(run);
    std::string latin;
    auto known = run.icu->known.find(piece);
    if (known != run.icu->known.end()) {
        latin = known->second;
    } else if (transliterator != nullptr) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(piece);
        transliterator->transliterate(text);
        text.toUTF8String(latin);
        if (piece.size() <= kKnownLength && run.icu->known.size() < kKnownRuns) run.icu->known.emplace(piece, latin);
    }
    if (latin == piece || transliterator == nullptr) {
        run.unreadable += transliterateLostLetters(piece);
        return std::string();
    }
    run.transliterated += static_cast<long>(characters);
    run.unreadable += transliterateLostLetters(latin);
    return latin;
}

// The code of the character that ends the text (0 for none).
uint32_t transliterateLast(const std::string& text) {
    if (text.empty()) return 0;
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return CharsetDecode(text.c_str(), start);
}

// Takes the run that begins at pos (its first character has no place in the
// handheld's set), moving pos past it: its characters and the combining
// marks among them. Returns how many characters it holds.
size_t transliterateTakeRun(const std::string& text, size_t& pos, std::string& piece) {
    size_t characters = 0;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80) {
        size_t next = pos;
        uint32_t code = CharsetDecode(text.c_str(), next);
        if (code == kReplacement) break;
        TransliterateFit fit = transliterateFit(code);
        if (fit == FIT_SHOWN) break;
        piece.append(text, pos, next - pos);
        if (fit == FIT_NONE) ++characters;
        pos = next;
    }
    return characters;
}

// The transliteration's "<", ">" and "&" as references, for HTML.
std::string transliterateEscaped(const std::string& latin) {
    if (latin.find_first_of("<>&") == std::string::npos) return latin;
    std::string escaped;
    for (char c : latin) {
        if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else if (c == '&') escaped += "&amp;";
        else escaped.push_back(c);
    }
    return escaped;
}

// CharsetTransliterate; markup: the text is HTML (see there).
void transliterateText(std::string& text, size_t from, CharsetRun& run, bool markup, CharsetKeeper* keep) {
    std::string out;
    size_t copied = 0;  // text before it is in out
    long before = run.transliterated;
    for (size_t pos = CharsetSkipAscii(text, from); pos < text.size(); pos = CharsetSkipAscii(text, pos)) {
        size_t next = pos;
        uint32_t code = CharsetDecode(text.c_str(), next);
        if (code == kReplacement || transliterateFit(code) != FIT_NONE) {
            pos = next;
            continue;
        }
        if (keep != nullptr) {
            size_t kept = keep->KeepUntil(pos);
            if (kept > pos) {
                pos = kept;
                continue;
            }
        }
        size_t runStart = pos;
        std::string piece;
        size_t characters = transliterateTakeRun(text, pos, piece);
        std::string latin = transliterateRun(piece, characters, run);
        if (latin.empty()) continue;  // left as it is
        if (out.empty()) out.reserve(text.size() + text.size() / 8);
        out.append(text, copied, runStart - copied);
        copied = pos;
        // A blank where the run meets a letter, so that words stay apart.
        if (transliterateIsLetter(transliterateLast(out)) && transliterateIsLetter(static_cast<unsigned char>(latin[0])))
            out.push_back(' ');
        out += markup ? transliterateEscaped(latin) : latin;
        size_t after = pos;
        if (after < text.size() && transliterateIsLetter(transliterateLast(latin)) &&
            transliterateIsLetter(CharsetDecode(text.c_str(), after)))
            out.push_back(' ');
    }
    if (run.transliterated > before) ++run.documents;
    if (copied == 0) return;  // nothing was transliterated
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

}  // namespace

size_t CharsetSkipAscii(const std::string& text, size_t pos) {
    const size_t n = text.size();
    uint64_t eight;
    while (pos + 8 <= n && (std::memcpy(&eight, text.data() + pos, 8), (eight & kHighBits) == 0)) pos += 8;
    while (pos < n && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    return pos;
}

void CharsetTransliterate(std::string& text, size_t from, CharsetRun& run, CharsetKeeper* keep) {
    transliterateText(text, from, run, true, keep);
}

std::string CharsetTransliterateText(const std::string& utf8, CharsetRun& run) {
    std::string text = utf8;
    transliterateText(text, 0, run, false, nullptr);
    return text;
}

std::string CharsetToHandheld(const std::string& utf8, CharsetRun& run) {
    std::string latin = CharsetTransliterateText(utf8, run);
    std::string out;
    out.reserve(latin.size());
    for (size_t at = 0; at < latin.size();) CharsetAppend(CharsetDecode(latin.c_str(), at), out);
    return out;
}

std::string CharsetTitleToHandheld(const std::string& text, CharsetRun& run) {
    if (!CharsetIsUTF8(text)) return text;
    const long transliterated = run.transliterated, documents = run.documents, unreadable = run.unreadable;
    std::string out = CharsetToHandheld(text, run);
    run.transliterated = transliterated;
    run.documents = documents;
    run.unreadable = unreadable;
    return out;
}

bool CharsetLacks(uint32_t code) { return transliterateFit(code) == FIT_NONE; }

bool CharsetIsLetter(uint32_t code) { return transliterateIsLetter(code); }

namespace {

// A count with a comma between each group of three digits.
std::string transliterateGrouped(long number) {
    std::string digits = std::to_string(number), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

// "1 character", "12,345 characters".
std::string transliterateCount(long number, const std::string& noun) {
    return transliterateGrouped(number) + " " + noun + (number == 1 ? "" : "s");
}

}  // namespace

void CharsetReportTotals(const CharsetRun& run) {
    if (run.transliterated > 0)
        std::printf("Transliterated %s in %s\n", transliterateCount(run.transliterated, "character").c_str(),
                    transliterateCount(run.documents, "document").c_str());
    if (run.unreadable > 0)
        std::printf("%s written as \"?\" (no transliteration for them)\n",
                    transliterateCount(run.unreadable, "letter").c_str());
}
