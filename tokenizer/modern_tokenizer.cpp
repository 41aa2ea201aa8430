// modern_tokenizer.cpp -- the modern reading of HTML: the tokenizer rules of the HTML
// standard, simplified where the token stream cannot show the difference.
//
// The text is read once, left to right, within its length (it need not be
// zero-terminated). Text runs are copied a stretch of plain bytes at a time,
// found with a table of character classes; the token's strings are reused
// from token to token, so the loop allocates nothing once they have grown.
// Nothing is reported: malformed markup reads the way a browser reads it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "tokenizer/tokenizer.h"

namespace {

const uint32_t kNoBreakSpace = 0xA0;
const uint32_t kReplacement = 0xFFFD;

// Classes of a byte in text: copied as it is, or needing a look.
enum : unsigned char { kPlain = 0, kLess, kAmpersand, kZero, kHigh };

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable modernMakeClasses(bool utf8) {
    ClassTable table{};
    table.of[static_cast<unsigned char>('<')] = kLess;
    table.of[static_cast<unsigned char>('&')] = kAmpersand;
    table.of[0] = kZero;
    // In a page that is not UTF-8 every byte above 127 stands for itself, as
    // in the classic reading (0xA0 is the no-break space either way).
    if (utf8)
        for (int c = 0x80; c < 0x100; ++c) table.of[c] = kHigh;
    return table;
}

constexpr ClassTable kUTF8Classes = modernMakeClasses(true);
constexpr ClassTable kByteClasses = modernMakeClasses(false);

// A tag name keeps letters (lower-cased), digits and "-"; any other byte of
// the name becomes "-", so that a name like "o:p" can never be taken for an
// element of HTML, none of whose names holds a "-".
struct NameTable {
    char of[256];
};

constexpr NameTable modernMakeNameTable() {
    NameTable table{};
    for (int c = 0; c < 0x100; ++c) {
        if (c >= 'A' && c <= 'Z') table.of[c] = static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) table.of[c] = static_cast<char>(c);
        else table.of[c] = '-';
    }
    return table;
}

constexpr NameTable kTagNameChars = modernMakeNameTable();

bool modernIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool modernIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool modernIsDigit(char c) { return c >= '0' && c <= '9'; }
bool modernIsAlphanumeric(char c) { return modernIsLetter(c) || modernIsDigit(c); }
bool modernIsHexDigit(char c) { return modernIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True when text[at, at + word's length) equals word (lower case), ignoring
// ASCII case.
bool modernEqualsAt(const char* text, size_t length, size_t at, std::string_view word) {
    if (at > length || length - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (CommonLowerChar(text[at + i]) != word[i]) return false;
    return true;
}

// The end of a comment whose "<!--" ends just before at: past its "-->" or
// "--!>" (any number of extra dashes before the ">"), right past "<!-->" and
// "<!--->", or the end of the text for a comment that is never closed.
size_t modernCommentEnd(const char* text, size_t length, size_t at) {
    if (at < length && text[at] == '>') return at + 1;
    if (at + 1 < length && text[at] == '-' && text[at + 1] == '>') return at + 2;
    while (at < length) {
        const void* dash = std::memchr(text + at, '-', length - at);
        if (dash == nullptr) return length;
        size_t i = static_cast<size_t>(static_cast<const char*>(dash) - text);
        if (i + 1 >= length) return length;
        if (text[i + 1] != '-') {
            at = i + 1;
            continue;
        }
        i += 2;
        while (i < length && text[i] == '-') ++i;
        if (i < length && text[i] == '>') return i + 1;
        if (i + 1 < length && text[i] == '!' && text[i + 1] == '>') return i + 2;
        at = i;
    }
    return length;
}

// Past the first ">" at or after at, or the end of the text.
size_t modernBogusCommentEnd(const char* text, size_t length, size_t at) {
    if (at >= length) return length;
    const void* close = std::memchr(text + at, '>', length - at);
    return close != nullptr ? static_cast<size_t>(static_cast<const char*>(close) - text) + 1 : length;
}

// Past the "]]>" that ends a CDATA section begun before at.
size_t modernCDataEnd(const char* text, size_t length, size_t at) {
    while (at < length) {
        const void* close = std::memchr(text + at, '>', length - at);
        if (close == nullptr) return length;
        size_t i = static_cast<size_t>(static_cast<const char*>(close) - text);
        if (i >= 2 && text[i - 1] == ']' && text[i - 2] == ']' && i - 2 >= at) return i + 1;
        at = i + 1;
    }
    return length;
}

enum class Content { Data, RawText, RCData, PlainText };

// How the content of an element is read: raw text (up to its end tag, no
// references), text with references but no tags, or the rest of the text.
Content modernContentOf(const std::string& name) {
    switch (name.size()) {
    case 3:
        if (name == "xmp") return Content::RawText;
        break;
    case 5:
        if (name == "style" || name == "title") return name[0] == 's' ? Content::RawText : Content::RCData;
        break;
    case 6:
        if (name == "script" || name == "iframe") return Content::RawText;
        break;
    case 7:
        if (name == "noembed") return Content::RawText;
        break;
    case 8:
        if (name == "noframes" || name == "noscript") return Content::RawText;
        if (name == "textarea") return Content::RCData;
        break;
    case 9:
        if (name == "plaintext") return Content::PlainText;
        break;
    default:
        break;
    }
    return Content::Data;
}

// The elements of HTML that never have content, obsolete ones included:
// "<br/>" closes nothing.
bool IsVoidElement(const std::string& name) {
    const HtmlElement* element = HtmlElementFind(name);
    return element != nullptr && (element->flags & (HE_VOID | HE_OBSOLETE_VOID)) != 0;
}

// What a "<" begins.
enum class Markup { Text, StartTag, EndTag, Comment, Declaration, Bogus, EmptyEndTag };

class Reader {
public:
    void Init(const char* text, size_t length, bool utf8, bool xhtml) {
        xhtml_ = xhtml;
        text_ = text != nullptr ? text : "";
        length_ = text != nullptr ? length : 0;
        pos_ = 0;
        utf8_ = utf8;
        classes_ = utf8 ? kUTF8Classes.of : kByteClasses.of;
        content_ = Content::Data;
        pendingEnd_.clear();
    }

    bool Next(ModernToken& token);

private:
    Markup MarkupAt(size_t at) const;
    size_t SkipMarkup(Markup markup, size_t at) const;
    bool ReadTag(ModernToken& token, bool end);
    bool ReadValue(ModernAttribute& attribute, size_t& i, char quote);
    bool ReadRawText(Content content, ModernToken& token);
    size_t RawTextEnd() const;
    void AppendRange(size_t from, size_t to, bool references, std::string& out);
    size_t AppendReference(size_t at, bool attribute, std::string& out);
    size_t AppendDecoded(size_t at, bool attribute, std::string& out);
    static void AppendCode(uint32_t code, bool attribute, std::string& out);

    const char* text_ = "";
    size_t length_ = 0;
    size_t pos_ = 0;
    bool utf8_ = false;
    bool xhtml_ = false;               // read as XHTML (see ModernInit)
    const unsigned char* classes_ = kByteClasses.of;
    Content content_ = Content::Data;  // how the text after the last start tag is read
    std::string endName_;              // the element whose end tag ends raw text
    std::string pendingEnd_;           // XHTML: the element "<x/>" closes, handed on next
    std::string number_;               // work area for a numeric reference
    std::string tail_;                 // the last bytes of the text, zero-terminated, to decode
};

// A character as the handheld's bytes; the no-break space is the byte 0xA0
// in text and a plain space in an attribute value, and a line feed (from
// &NewLine; or &#10;) is a carriage return in text, the line end of the
// text handed on.
void Reader::AppendCode(uint32_t code, bool attribute, std::string& out) {
    if (code == kNoBreakSpace) {
        out.push_back(attribute ? ' ' : '\xA0');
        return;
    }
    if (code == '\n' && !attribute) {
        out.push_back('\r');
        return;
    }
    CharsetAppend(code, out);
}

// Decodes the UTF-8 character at text_[at] and appends it; returns where the
// next one begins. A character cut by the end of the text is decoded from a
// zero-terminated copy of its bytes, so nothing is read past the length.
size_t Reader::AppendDecoded(size_t at, bool attribute, std::string& out) {
    size_t pos = at;
    uint32_t code;
    if (length_ - at >= 4) {
        code = CharsetDecode(text_, pos);
    } else {
        tail_.assign(text_ + at, length_ - at);
        size_t inTail = 0;
        code = CharsetDecode(tail_.c_str(), inTail);
        pos = at + inTail;
    }
    AppendCode(code, attribute, out);
    return pos;
}

// Reads the character reference whose "&" is at text_[at] and appends what
// it stands for, or the "&" (and whatever cannot be a reference) as written.
// Returns where reading goes on.
size_t Reader::AppendReference(size_t at, bool attribute, std::string& out) {
    const char* text = text_;
    size_t start = at + 1;
    if (start < length_ && text[start] == '#') {
        size_t digits = start + 1;
        bool hex = digits < length_ && (text[digits] == 'x' || text[digits] == 'X');
        if (hex) ++digits;
        size_t end = digits;
        while (end < length_ && (hex ? modernIsHexDigit(text[end]) : modernIsDigit(text[end]))) ++end;
        if (end == digits) {  // "&#" or "&#x" without digits
            out.append(text + at, digits - at);
            return digits;
        }
        // Leading zeros do not count; a number longer than any character
        // needs is none (CharsetReference gives U+FFFD for it).
        size_t first = digits;
        while (first + 1 < end && text[first] == '0') ++first;
        number_.assign(hex ? "#x" : "#");
        number_.append(text + first, std::min<size_t>(end - first, 9));
        int32_t code = CharsetReference(number_.c_str());
        if (end - first > 9) code = static_cast<int32_t>(kReplacement);
        AppendCode(static_cast<uint32_t>(code), attribute, out);
        return end < length_ && text[end] == ';' ? end + 1 : end;
    }
    if (start >= length_ || !modernIsAlphanumeric(text[start])) {
        out.push_back('&');
        return start;
    }
    size_t end = start;
    while (end < length_ && modernIsAlphanumeric(text[end])) ++end;
    size_t run = end - start;
    ModernReference reference;
    // The longest name wins: the whole run with its ";" ...
    if (end < length_ && text[end] == ';' && run < kModernReferenceLongest &&
        ModernNamedReference(std::string_view(text + start, run + 1), reference)) {
        AppendCode(reference.first, attribute, out);
        if (reference.second != 0) AppendCode(reference.second, attribute, out);
        return end + 1;
    }
    // ... else the longest legacy name that begins the run, without ";".
    for (size_t n = std::min(run, kModernLegacyLongest); n >= kModernLegacyShortest; --n) {
        if (!ModernNamedReference(std::string_view(text + start, n), reference)) continue;
        size_t after = start + n;
        // In a value, "&copy=1" or "&copyx" is kept as written (query strings).
        if (attribute && after < length_ && (text[after] == '=' || modernIsAlphanumeric(text[after]))) break;
        AppendCode(reference.first, attribute, out);
        if (reference.second != 0) AppendCode(reference.second, attribute, out);
        return after;
    }
    // No reference: the name as written.
    out.append(text + at, end - at);
    return end;
}

// What the "<" at text_[at] begins. A "<" followed by anything but a letter,
// "/", "!" or "?" is text, as is "</" at the end of the text.
Markup Reader::MarkupAt(size_t at) const {
    size_t next = at + 1;
    if (next >= length_) return Markup::Text;
    char c = text_[next];
    if (modernIsLetter(c)) return Markup::StartTag;
    if (c == '!') return Markup::Declaration;
    if (c == '?') return Markup::Bogus;
    if (c != '/' || next + 1 >= length_) return Markup::Text;
    c = text_[next + 1];
    if (modernIsLetter(c)) return Markup::EndTag;
    return c == '>' ? Markup::EmptyEndTag : Markup::Bogus;
}

// Where the text goes on after a comment, declaration, processing
// instruction or other markup that is dropped, begun by the "<" at at.
size_t Reader::SkipMarkup(Markup markup, size_t at) const {
    switch (markup) {
    case Markup::EmptyEndTag:
        return at + 3;
    case Markup::Declaration:
        if (at + 4 <= length_ && std::memcmp(text_ + at, "<!--", 4) == 0) return modernCommentEnd(text_, length_, at + 4);
        if (at + 9 <= length_ && std::memcmp(text_ + at, "<![CDATA[", 9) == 0)
            return modernCDataEnd(text_, length_, at + 9);
        return modernBogusCommentEnd(text_, length_, at + 2);
    default:
        return modernBogusCommentEnd(text_, length_, at + 2);
    }
}

// Appends text_[from, to) as text: characters mapped, zero bytes as U+FFFD,
// references decoded when references is set.
void Reader::AppendRange(size_t from, size_t to, bool references, std::string& out) {
    const unsigned char* classes = classes_;
    const char* text = text_;
    size_t i = from;
    while (i < to) {
        size_t plain = i;
        while (i < to && (classes[static_cast<unsigned char>(text[i])] == kPlain ||
                          classes[static_cast<unsigned char>(text[i])] == kLess))
            ++i;
        out.append(text + plain, i - plain);
        if (i >= to) break;
        switch (classes[static_cast<unsigned char>(text[i])]) {
        case kAmpersand:
            if (references) {
                // A reference never reaches past the end of the content: its
                // name is alphanumeric and the content ends before a "<".
                i = AppendReference(i, false, out);
            } else {
                out.push_back('&');
                ++i;
            }
            break;
        case kZero:
            CharsetAppend(kReplacement, out);
            ++i;
            break;
        default:
            i = std::min(AppendDecoded(i, false, out), to);
            break;
        }
    }
}

// Where the raw text or RCDATA that begins at pos_ ends: at the "<" of its
// end tag ("</" and the element's name in any case, then a blank, "/" or
// ">"), or the end of the text.
size_t Reader::RawTextEnd() const {
    size_t at = pos_;
    const size_t nameLength = endName_.size();
    while (at < length_) {
        const void* less = std::memchr(text_ + at, '<', length_ - at);
        if (less == nullptr) return length_;
        size_t i = static_cast<size_t>(static_cast<const char*>(less) - text_);
        size_t after = i + 2 + nameLength;
        if (after < length_ && text_[i + 1] == '/' && modernEqualsAt(text_, length_, i + 2, endName_) &&
            (modernIsBlank(text_[after]) || text_[after] == '/' || text_[after] == '>'))
            return i;
        at = i + 1;
    }
    return length_;
}

// The content of a raw text, RCDATA or plaintext element as one text token
// (none when it is empty).
bool Reader::ReadRawText(Content content, ModernToken& token) {
    size_t end = content == Content::PlainText ? length_ : RawTextEnd();
    token.text.clear();
    AppendRange(pos_, end, content == Content::RCData, token.text);
    pos_ = end;
    if (token.text.empty()) return false;
    token.kind = MODERN_TEXT;
    token.name.clear();
    token.attributeCount = 0;
    token.selfClosing = false;
    return true;
}

// Reads an attribute value from text_[i] up to its closing quote (quote set)
// or to a blank or ">" (quote zero). False when the text ends first.
bool Reader::ReadValue(ModernAttribute& attribute, size_t& i, char quote) {
    const char* text = text_;
    std::string& value = attribute.value;
    while (i < length_) {
        char c = text[i];
        if (quote != '\0' ? c == quote : (modernIsBlank(c) || c == '>')) return true;
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '&') {
            i = AppendReference(i, true, value);
        } else if (byte == 0) {
            CharsetAppend(kReplacement, value);
            ++i;
        } else if (byte < 0x80) {
            value.push_back(c);
            ++i;
        } else if (utf8_) {
            i = AppendDecoded(i, true, value);
        } else {
            value.push_back(byte == kNoBreakSpace ? ' ' : c);
            ++i;
        }
    }
    return false;
}

// Reads the tag whose "<" is at pos_ (end: an end tag). False when the text
// ends inside it: such a tag is dropped, as browsers drop it. An end tag's
// attributes are read and forgotten.
bool Reader::ReadTag(ModernToken& token, bool end) {
    const char* text = text_;
    size_t i = pos_ + (end ? 2 : 1);
    token.name.clear();
    size_t nameStart = i;
    while (i < length_ && !modernIsBlank(text[i]) && text[i] != '/' && text[i] != '>') ++i;
    token.name.resize(i - nameStart);
    for (size_t k = 0; k < i - nameStart; ++k)
        token.name[k] = kTagNameChars.of[static_cast<unsigned char>(text[nameStart + k])];
    token.attributeCount = 0;
    token.selfClosing = false;
    for (;;) {
        while (i < length_ && modernIsBlank(text[i])) ++i;
        if (i >= length_) break;
        char c = text[i];
        if (c == '>') {
            pos_ = i + 1;
            token.kind = end ? MODERN_END : MODERN_START;
            if (end) {
                token.attributeCount = 0;
                token.selfClosing = false;
            } else if (xhtml_ && token.selfClosing) {
                if (!IsVoidElement(token.name)) pendingEnd_ = token.name;
            } else {
                content_ = modernContentOf(token.name);
                if (content_ == Content::RawText || content_ == Content::RCData) endName_ = token.name;
            }
            token.text.clear();
            return true;
        }
        if (c == '/') {
            ++i;
            if (i < length_ && text[i] == '>') token.selfClosing = true;
            continue;  // "/" not before ">" is passed over
        }
        // An attribute; its name may begin with "=".
        if (token.attributeCount == token.attributes.size()) token.attributes.emplace_back();
        ModernAttribute& attribute = token.attributes[token.attributeCount];
        attribute.name.clear();
        attribute.value.clear();
        if (c == '=') {
            attribute.name.push_back('=');
            ++i;
        }
        while (i < length_) {
            c = text[i];
            if (modernIsBlank(c) || c == '/' || c == '>' || c == '=') break;
            if (c != '\0') attribute.name.push_back(CommonLowerChar(c));
            ++i;
        }
        bool duplicate = false;
        for (size_t k = 0; k < token.attributeCount && !duplicate; ++k)
            duplicate = token.attributes[k].name == attribute.name;
        while (i < length_ && modernIsBlank(text[i])) ++i;
        if (i < length_ && text[i] == '=') {
            ++i;
            while (i < length_ && modernIsBlank(text[i])) ++i;
            if (i >= length_) break;
            c = text[i];
            if (c == '"' || c == '\'') {
                ++i;
                if (!ReadValue(attribute, i, c)) break;
                ++i;  // the closing quote
            } else if (c != '>') {
                if (!ReadValue(attribute, i, '\0')) break;
            }
        }
        // The first of two attributes of one name wins.
        if (!duplicate) ++token.attributeCount;
    }
    pos_ = length_;
    return false;
}

bool Reader::Next(ModernToken& token) {
    if (!pendingEnd_.empty()) {
        token.kind = MODERN_END;
        token.name.swap(pendingEnd_);
        pendingEnd_.clear();
        token.attributeCount = 0;
        token.selfClosing = false;
        token.text.clear();
        return true;
    }
    if (content_ != Content::Data) {
        Content content = content_;
        content_ = Content::Data;
        if (ReadRawText(content, token)) return true;
    }
    std::string& out = token.text;
    out.clear();
    const unsigned char* classes = classes_;
    const char* text = text_;
    while (pos_ < length_) {
        size_t plain = pos_;
        size_t i = pos_;
        while (i < length_ && classes[static_cast<unsigned char>(text[i])] == kPlain) ++i;
        out.append(text + plain, i - plain);
        pos_ = i;
        if (i >= length_) break;
        switch (classes[static_cast<unsigned char>(text[i])]) {
        case kLess: {
            Markup markup = MarkupAt(i);
            if (markup == Markup::Text) {
                out.push_back('<');
                ++pos_;
            } else if (markup == Markup::StartTag || markup == Markup::EndTag) {
                if (!out.empty()) {
                    // The tag is read by the next call.
                    token.kind = MODERN_TEXT;
                    token.name.clear();
                    token.attributeCount = 0;
                    token.selfClosing = false;
                    return true;
                }
                if (ReadTag(token, markup == Markup::EndTag)) return true;
            } else {
                pos_ = SkipMarkup(markup, i);
            }
            break;
        }
        case kAmpersand:
            pos_ = AppendReference(i, false, out);
            break;
        case kZero:
            ++pos_;  // a zero byte in text is dropped, as browsers drop it
            break;
        default:
            pos_ = AppendDecoded(i, false, out);
            break;
        }
    }
    if (out.empty()) return false;
    token.kind = MODERN_TEXT;
    token.name.clear();
    token.attributeCount = 0;
    token.selfClosing = false;
    return true;
}

// The public identifier of a doctype after "PUBLIC" names HTML 4 or XHTML.
bool modernDoctypePublic(const char* text, size_t length, size_t at) {
    if (at >= length || (text[at] != '"' && text[at] != '\'')) return false;
    char quote = text[at];
    size_t start = at + 1;
    const void* close = std::memchr(text + start, quote, length - start);
    if (close == nullptr) return false;
    size_t end = static_cast<size_t>(static_cast<const char*>(close) - text);
    return (modernEqualsAt(text, end, start, "-//w3c//dtd html 4") || modernEqualsAt(text, end, start, "-//w3c//dtd xhtml"));
}

}  // namespace

bool ModernHasDoctype(const char* text, size_t length) {
    if (text == nullptr) return false;
    size_t at = CharsetByteOrderMark(text, length);
    for (;;) {
        while (at < length && modernIsBlank(text[at])) ++at;
        if (modernEqualsAt(text, length, at, "<?xml")) {
            at = modernBogusCommentEnd(text, length, at + 5);
        } else if (modernEqualsAt(text, length, at, "<!--")) {
            at = modernCommentEnd(text, length, at + 4);
        } else {
            break;
        }
    }
    if (!modernEqualsAt(text, length, at, "<!doctype")) return false;
    at += 9;
    while (at < length && modernIsBlank(text[at])) ++at;
    if (!modernEqualsAt(text, length, at, "html")) return false;
    at += 4;
    if (at >= length || !(modernIsBlank(text[at]) || text[at] == '>')) return false;
    while (at < length && modernIsBlank(text[at])) ++at;
    if (at < length && text[at] == '>') return true;
    if (modernEqualsAt(text, length, at, "public")) {
        at += 6;
        while (at < length && modernIsBlank(text[at])) ++at;
        return modernDoctypePublic(text, length, at);
    }
    if (modernEqualsAt(text, length, at, "system")) {
        at += 6;
        while (at < length && modernIsBlank(text[at])) ++at;
        if (at >= length || (text[at] != '"' && text[at] != '\'')) return false;
        char quote = text[at];
        if (!modernEqualsAt(text, length, at + 1, "about:legacy-compat")) return false;
        at += 1 + 19;
        if (at >= length || text[at] != quote) return false;
        ++at;
        while (at < length && modernIsBlank(text[at])) ++at;
        return at < length && text[at] == '>';
    }
    return false;
}

struct ModernReaderState {
    Reader reader;
};

ModernReader::ModernReader() : state(std::make_unique<ModernReaderState>()) {}

ModernReader::~ModernReader() = default;

void ModernInit(ModernReader& reader, const char* text, size_t length, bool utf8, bool xhtml) {
    reader.state->reader.Init(text, length, utf8, xhtml);
}

bool ModernNextToken(ModernReader& reader, ModernToken& token) { return reader.state->reader.Next(token); }

std::string ModernTitle(const char* text, size_t length, bool utf8, bool xhtml) {
    Reader reader;
    reader.Init(text, length, utf8, xhtml);
    ModernToken token;
    int foreign = 0;  // depth in svg and math, whose own title elements do not count
    while (reader.Next(token)) {
        if (token.kind == MODERN_TEXT) continue;
        bool svgOrMath = token.name == "svg" || token.name == "math";
        if (token.kind == MODERN_END) {
            if (svgOrMath && foreign > 0) --foreign;
            continue;
        }
        if (svgOrMath && !token.selfClosing) ++foreign;
        if (token.name == "body") break;
        if (token.name != "title" || foreign > 0) continue;
        std::string title;
        if (!reader.Next(token) || token.kind != MODERN_TEXT) return title;
        bool blank = false;
        for (char c : token.text) {
            if (modernIsBlank(c) || c == '\xA0') {
                blank = true;
                continue;
            }
            if (blank && !title.empty()) title.push_back(' ');
            blank = false;
            title.push_back(c);
        }
        return title;
    }
    return std::string();
}
