// Aztec symbols built by the encoder, read back with an independent decoder.
#include "AztecTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(AztecEncoder, Smoke)
{
    AztecSeries s = EncodeAztec(AztecRequest("HELLO", 1));
    ASSERT_EQ(s.resultCode, 0);
    ASSERT_EQ(s.symbols.size(), 1u);
    EXPECT_EQ(s.symbols[0].side, 15);
    ZXing::Result r = DecodeAztec(s.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(DecodedBytes(r), "HELLO");
}

}  // namespace
