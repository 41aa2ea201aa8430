// charset.h -- character sets below every reader: UTF-8 decoded one
// character at a time, the handheld's bytes for a character, the labels
// under which documents and feeds declare their set and ICU's conversion of
// those sets to UTF-8, and the transliteration (ICU) of the letters the
// handheld lacks into its own. The tokenizer reads pages with it, the feed
// reader feeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ---- Characters (handheld.cpp) ----

// Decodes the character at text[pos] (zero-terminated text) and moves pos past
// it. A malformed sequence gives U+FFFD once per maximal ill-formed piece,
// and pos then stays on the byte that broke it.
uint32_t CharsetDecode(const char* text, size_t& pos);
// True when the text holds a byte above 127 and is valid UTF-8 throughout.
bool CharsetIsUTF8(const std::string& text);
// Appends the handheld's bytes for a character: itself in ISO 8859-1 (the
// no-break space as a space) and the Windows-1252 additions, a plain-text
// stand-in, nothing for a combining mark, its compatibility decomposition
// without accents, or "?".
void CharsetAppend(uint32_t code, std::string& out);

// ---- Declared sets (labels.cpp, convert.cpp) ----

// The encoding a label names as browsers take it ("latin1", "cp1251",
// "sjis", ...: case and surrounding blanks ignored), as its canonical name
// ("windows-1252", "windows-1251", "Shift_JIS"); nullptr for an unknown label
// or one whose encoding is not read.
const char* CharsetEncodingOfLabel(std::string_view label);
// The label the XML declaration at the very start of the text names as its
// encoding ("" when there is none or it names none).
std::string CharsetXmlEncoding(std::string_view text);
// The name ICU's converter for an encoding goes by.
const char* CharsetConverterName(const char* encoding);
// The bytes, in the encoding (a name CharsetEncodingOfLabel gives), converted
// to UTF-8 by ICU into utf8; bytes the set does not define become U+FFFD.
// False (utf8 untouched) when this machine's ICU has no converter for it.
bool CharsetConvertToUTF8(std::string_view bytes, const char* encoding, std::string& utf8);

// ---- Transliteration (transliterate.cpp) ----

// The ICU objects of a run, made when first needed.
struct CharsetIcu;
struct CharsetIcuDeleter {
    void operator()(CharsetIcu* icu) const;
};

// What the reading of a run's documents has counted, and the ICU objects it
// reads with. One per run; a throwaway one for a look that prints nothing.
struct CharsetRun {
    long transliterated = 0;  // characters written through the transliterator
    long documents = 0;       // documents that had any
    long unreadable = 0;      // letters still without a place: "?"
    std::unique_ptr<CharsetIcu, CharsetIcuDeleter> icu;
};

// The first byte beyond ASCII at pos or after it (the text's size when none
// is): eight bytes at a time, as most of a page is ASCII.
size_t CharsetSkipAscii(const std::string& text, size_t pos);
// Tells, for a position in a text, where the piece to keep as it is that
// holds it ends: the position itself when none does. Asked about positions
// in increasing order.
class CharsetKeeper {
public:
    virtual size_t KeepUntil(size_t pos) = 0;

protected:
    ~CharsetKeeper() = default;
};

// Replaces, in UTF-8 HTML from the byte from on, each run of characters that
// has no place in the handheld's set by its transliteration to Latin letters,
// with a blank where the run meets a letter; counts them in run (one more
// document when any were). A "<", ">" or "&" the transliteration writes is
// written as a reference, so that it starts no markup. The pieces keep
// names (a run never reaches across ASCII into one) stay as they are.
void CharsetTransliterate(std::string& text, size_t from, CharsetRun& run, CharsetKeeper* keep = nullptr);
// The same for one piece of UTF-8 plain text (a title, a feed's text),
// returned; nothing is escaped.
std::string CharsetTransliterateText(const std::string& utf8, CharsetRun& run);
// UTF-8 text in the handheld's bytes, its letters the handheld lacks
// transliterated; counted in run.
std::string CharsetToHandheld(const std::string& utf8, CharsetRun& run);
// A title as given (on the command line, in a command file) in the
// handheld's bytes: text that is valid UTF-8 with letters beyond ASCII is
// mapped by CharsetToHandheld; any other text is taken to be in the
// handheld's bytes already and kept as it is. Nothing is counted: a title is
// no document.
std::string CharsetTitleToHandheld(const std::string& text, CharsetRun& run);
// True when the character has no place in the handheld's set: its bytes
// would be only "?".
bool CharsetLacks(uint32_t code);
// True for a letter of any script (ASCII letters included).
bool CharsetIsLetter(uint32_t code);
// Prints the run's counts, each when it is not zero.
void CharsetReportTotals(const CharsetRun& run);
