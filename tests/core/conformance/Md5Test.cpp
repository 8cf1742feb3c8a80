// The MD5 used for output hashes, against the published test vectors.

#include <gtest/gtest.h>

#include <string>

#include "common/MD5.h"

namespace {

// A test message and its expected digest in lowercase hex.
struct Vector {
    std::string message;
    const char* digest;
};

TEST(Md5, PublishedVectorsWholeAndInPieces)
{
    const Vector vectors[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const Vector& v : vectors) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(v.message.data());
        // The one-call digest is checked first, then the same bytes are fed to update in pieces.
        EXPECT_EQ(MD5::hexDigest(bytes, v.message.size()), v.digest) << '"' << v.message << '"';

        // Fed in uneven pieces across the 64-byte blocks.
        MD5 md5;
        size_t at = 0;
        // Piece sizes grow 1, 4, 13, 40, 121, so the 80-byte message goes in as 1, 4, 13, 40 and
        // the remaining 22, crossing block boundaries at odd offsets. The empty message calls
        // finish with no update.
        for (size_t piece = 1; at < v.message.size(); piece = piece * 3 + 1) {
            const size_t n = std::min(piece, v.message.size() - at);
            md5.update(bytes + at, n);
            at += n;
        }
        uint8_t digest[16];
        md5.finish(digest);
        EXPECT_EQ(MD5::toHex(digest, 16), v.digest) << '"' << v.message << '"';
    }
}

} // namespace
