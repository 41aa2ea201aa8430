#include <gtest/gtest.h>

#include "render/render.h"
#include "tests/test_util.h"

TEST(Smoke, EmptyRenderIsFrame) {
    RenderDocument("");
    EXPECT_EQ(Bytes({5, 6, 0, 2}), std::string(displayBuffer.begin(), displayBuffer.begin() + displayEnd));
}
