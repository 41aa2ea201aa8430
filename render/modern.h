// modern.h -- the modern profile's renderer, as the render driver calls it
// (private to render/).
#pragma once

#include <cstddef>

struct RenderSettings;

// Renders the whole text of a page read in the modern profile from the write
// position (a line already begun) and returns the position after it.
size_t ModernRenderBody(size_t position, const char* text, size_t length, const RenderSettings& settings);
