// modern.h -- the modern profile's renderer, as the render driver calls it
// (private to render/).
#pragma once

#include <cstddef>

struct RenderSettings;
struct RenderStream;

// Renders the whole text of a page read in the modern profile into out from
// the write position (a line already begun) and returns the position after it.
size_t ModernRenderBody(RenderStream& out, size_t position, const char* text, size_t length,
                        const RenderSettings& settings);
