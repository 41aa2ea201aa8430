// driver.cpp -- the render driver (frame only for now: an empty stream).
#include "render/render.h"

bool lineLimitReached = false;

const unsigned char* RenderDocument(const char* text) {
    (void)text;
    displayEnd = 0;
    displayEnd = EmitByte(displayEnd, ITEM_NEWLINE);
    displayEnd = EmitPosition(displayEnd, 0);
    displayEnd = EmitEndOfText(displayEnd);
    return displayBuffer.data();
}
