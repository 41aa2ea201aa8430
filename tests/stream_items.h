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
