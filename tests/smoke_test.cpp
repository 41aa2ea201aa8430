/*
 * Renders an empty document and checks that only the fixed frame bytes come out.
 */
#include <gtest/gtest.h>

#include "render/render.h"
#include "tests/test_util.h"

TEST(Smoke, EmptyRenderIsFrame) {
    RenderWork work;
    const unsigned char* stream = RenderDocument(work, "");
    EXPECT_EQ(Bytes({5, 6, 0, 2}), std::string(stream, stream + work.stream.end));
}
