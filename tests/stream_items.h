// stream_items.h -- expected rendered-item streams written item by item, for
// the renderer's tests: NL(0) + T("text") + F(boldFont) + ... + EOT.
#pragma once

#include <string>

#include "render/render.h"
#include "tests/test_util.h"

inline std::string NL(int indent) { return Bytes({ITEM_NEWLINE, ITEM_POSITION, indent}); }
inline std::string POS(int x) { return Bytes({ITEM_POSITION, x}); }
inline std::string T(const std::string& text) { return Bytes({ITEM_TEXT}) + text + std::string(1, '\0'); }
inline std::string F(int font) { return Bytes({ITEM_FONT, font}); }
inline std::string U(int on) { return Bytes({ITEM_UNDERLINE, on}); }
inline std::string ST(int on) { return Bytes({ITEM_STRIKETHROUGH, on}); }
inline std::string HR(int width) { return Bytes({ITEM_HR, width}); }
inline std::string A(const std::string& name, const std::string& href) {
    return Bytes({ITEM_ANCHOR}) + name + std::string(1, '\0') + href + std::string(1, '\0');
}
inline const std::string EOT = Bytes({ITEM_EOT});

// A classic document dense in bytes, and its stream written out: `lines`
// lines of 50 bold and plain switch pairs and "x" (206 bytes each), then a
// line of `pairs` pairs and a word of `letters` letters; the stream is
// 206 * lines + 4 * pairs + letters + 7 bytes long.
inline std::string DenseDocument(int lines, int pairs, int letters) {
    std::string line, document = "\n";
    for (int i = 0; i < 50; ++i) line += "<b></b>";
    for (int i = 0; i < lines; ++i) document += line + "x<br>";
    for (int i = 0; i < pairs; ++i) document += "<b></b>";
    return document + std::string(letters, 'e') + "\n";
}
inline std::string DenseStream(int lines, int pairs, int letters) {
    std::string line = NL(0), stream;
    for (int i = 0; i < 50; ++i) line += F(boldFont) + F(stdFont);
    line += T("x");
    for (int i = 0; i < lines; ++i) stream += line;
    stream += NL(0);
    for (int i = 0; i < pairs; ++i) stream += F(boldFont) + F(stdFont);
    return stream + T(std::string(letters, 'e') + " ") + EOT;
}
