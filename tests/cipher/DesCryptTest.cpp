/*
 * Tests DesCrypt and DesKeySchedule against fixed vectors, covering single and triple DES in CBC
 * and ECB. Enciphering always appends padding, so the tests expect a whole extra block when the
 * data fills its last block. Deciphering hands the padding back and strips nothing. The key's
 * length picks the cipher: only exactly 24 bytes give triple DES, and any other length of eight or
 * more uses the first 8. The tests also pin down how the mode and direction flags are read, that
 * only the first eight vector bytes count, and which inputs throw Exception.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DESUtils.h"
#include "Exception.h"
#include "HexBytes.h"

namespace pavix {
namespace {

using test::FromHex;
using test::ToHex;

// DesCrypt takes its vector as bytes, so the hex text is decoded and copied into a
// std::vector<std::uint8_t>.
std::vector<std::uint8_t> Iv(std::string_view hex) {
  const std::string bytes = FromHex(hex);
  return {bytes.begin(), bytes.end()};
}

// Passed as the direction flag to decipher; ModeAndDirectionFlags shows that any value but the
// enciphering one deciphers.
constexpr int kDecipher = 0;
// Passed as the mode; any mode value other than CBC is read as ECB, and the vector is then never
// read.
constexpr int kEcb = 0;

// Twenty-four bytes of text are three whole blocks, so a fourth block of padding follows and the
// result is 32 bytes.
TEST(DesCrypt, Fips81CbcExampleThenOnePaddingBlock) {
  const std::string cipher =
      DesCrypt(FromHex("0123456789abcdef"), "Now is the time for all ", kDesEncrypt, kDesCbc, Iv("1234567890abcdef"));
  // The fourth block is openssl's for the eight padding bytes 0x08.
  EXPECT_EQ(ToHex(cipher),
            "e5c7cdde872bf27c"
            "43e934008c389c0f"
            "683788499a7c05f6"
            "62c16a27e4fcf277");
}

TEST(DesCrypt, EcbVectorAndRoundKeysOfTheStandardsWorkedKey) {
  const std::string key = FromHex("133457799BBCDFF1");
  // Only the first cipher block is compared, because the eight bytes of data are followed by a
  // padding block.
  EXPECT_EQ(ToHex(DesCrypt(key, FromHex("0123456789ABCDEF"), kDesEncrypt, kEcb).substr(0, 8)), "85e813540f0ab405");

  // A single key gives 32 words, two for each of the 16 rounds, so words[0] and words[1] hold K1
  // and words[30] and words[31] hold K16; each word packs four 6-bit groups, e.g. 000110 110000
  // 001011 101111 is 0x1B02EF.
  const std::vector<std::uint32_t> words = DesKeySchedule(key);
  ASSERT_EQ(words.size(), 32u);
  // K1 = 000110 110000 001011 101111 | 111111 000111 000001 110010, K16 likewise.
  EXPECT_EQ(words[0], 0x1B02EFu);
  EXPECT_EQ(words[1], 0xFC7072u);
  EXPECT_EQ(words[30], 0xCB3D8Bu);
  EXPECT_EQ(words[31], 0x0E17F5u);
}

// Vectors made once with `openssl enc -des-cbc` / `-des-ede3-cbc` (PKCS #5
// padding); the POSIX tests also compare against openssl live.
TEST(DesCrypt, AgreesWithRecordedOpensslVectors) {
  struct Case {
    const char* key;
    const char* iv;
    std::string data;
    const char* cipher;
  };
  // Forty-eight hex digits make a 24-byte key, which selects triple DES.
  const std::string ede3 = "0123456789abcdef23456789abcdef01456789abcdef0123";
  // Empty data gives one padding block, 15 bytes give 16 and 18 bytes give 24. The two triple DES
  // texts share their first 16 bytes, so under the same key and vector, CBC gives the same first
  // two cipher blocks.
  const Case cases[] = {
      {"0123456789abcdef", "1234567890abcdef", "", "c21106448c1e13c5"},
      {"3b3898371520f75e", "0001020304050607", FromHex("00112233445566778899aabbccddee"),
       "29927008b94c70b5b1fe68a1f89407bb"},
      {ede3.c_str(), "fedcba9876543210", "", "6f3a6218c39bbfef"},
      {ede3.c_str(), "fedcba9876543210", "Now is the time fo", "521aa2041b4963af4f5390823188b5a69190cece15d46c41"},
      {ede3.c_str(), "fedcba9876543210", "Now is the time for all ",
       "521aa2041b4963af4f5390823188b5a62e765f4b9bcef207a163b83f403bffc9"},
  };
  for (const Case& c : cases) {
    // The trace names the key and the data in hex, so a failing case can be told apart.
    SCOPED_TRACE(std::string(c.key) + " / " + ToHex(c.data));
    EXPECT_EQ(ToHex(DesCrypt(FromHex(c.key), c.data, kDesEncrypt, kDesCbc, Iv(c.iv))), c.cipher);
  }
}

TEST(DesCrypt, KeyLengthChoosesTheCipher) {
  const std::string k1 = FromHex("0123456789abcdef");
  const std::string k2 = FromHex("fedcba9876543210");
  const std::string k3 = FromHex("89abcdef01234567");
  const std::string data = "key length decides";
  const auto iv = Iv("0011223344556677");
  auto encipher = [&](const std::string& key) { return DesCrypt(key, data, kDesEncrypt, kDesCbc, iv); };
  const std::string single = encipher(k1);

  // Lengths of 16, 9 and 25 bytes all fall back to the first 8 bytes; only a length of exactly 24
  // changes the cipher.
  EXPECT_EQ(encipher(k1 + k2), single) << "16 bytes: the first 8";
  EXPECT_EQ(encipher(k1 + "x"), single) << "9 bytes: the first 8";
  EXPECT_EQ(encipher(k1 + k2 + k3 + "y"), single) << "25 bytes: the first 8";
  // With three equal keys, encrypt, decrypt and encrypt reduce to a single encryption.
  EXPECT_EQ(encipher(k1 + k1 + k1), single) << "one key three times is single DES";
  EXPECT_NE(encipher(k1 + k2 + k3), single);
  // Triple DES holds three 32-word schedules; a 16-byte key still yields only one.
  EXPECT_EQ(DesKeySchedule(k1 + k2 + k3).size(), 96u);
  EXPECT_EQ(DesKeySchedule(k1 + k2).size(), 32u);

  // The parity bit (the low bit of each key byte) is ignored.
  std::string flipped = k1;
  // XOR with 1 flips the low bit of every key byte, which the schedule drops.
  for (char& c : flipped) c = static_cast<char>(c ^ 1);
  EXPECT_EQ(encipher(flipped), single);
}

TEST(DesCrypt, PaddingLengthsInBothDirections) {
  const std::string key = FromHex("0123456789abcdef");
  const auto iv = Iv("1234567890abcdef");
  struct Case {
    std::size_t length;
    std::size_t cipherLength;
  };
  // The cipher length is (length / 8 + 1) x 8, e.g. 7 gives 8, 8 gives 16 and 200 gives 208.
  for (const Case c : {Case{0, 8}, Case{1, 8}, Case{7, 8}, Case{8, 16}, Case{9, 16}, Case{200, 208}}) {
    SCOPED_TRACE(c.length);
    const std::string data(c.length, 'a');
    const std::string cipher = DesCrypt(key, data, kDesEncrypt, kDesCbc, iv);
    EXPECT_EQ(cipher.size(), c.cipherLength);
    // Deciphering strips nothing: the padding comes back.
    const std::size_t pad = 8 - c.length % 8;
    // For length 9 the pad is 8 - 1 = 7, so seven bytes of 0x07 come back after the data.
    EXPECT_EQ(DesCrypt(key, cipher, kDecipher, kDesCbc, iv), data + std::string(pad, static_cast<char>(pad)));
  }
}

TEST(DesCrypt, DecipheringPadsAPartialBlockAndIgnoresTheExtraBlock) {
  const std::string key = FromHex("0123456789abcdef");
  const auto iv = Iv("1234567890abcdef");
  // Sixteen bytes of data give 24 cipher bytes, because a padding block is added.
  const std::string cipher = DesCrypt(key, "0123456789ABCDEF", kDesEncrypt, kDesCbc, iv);  // 24 bytes
  // Whole blocks: no padding block is processed, so 16 bytes in give 16 out.
  EXPECT_EQ(DesCrypt(key, cipher.substr(0, 16), kDecipher, kDesCbc, iv), "0123456789ABCDEF");
  // A partial block is completed with padding bytes before deciphering.
  const std::string partial = cipher.substr(0, 12);
  // The 12 bytes lack 4 to fill a block, so 4 bytes of 0x04 are appended, the same bytes the
  // decipher step adds to a partial block.
  const std::string completed = partial + std::string(4, '\x04');
  EXPECT_EQ(DesCrypt(key, partial, kDecipher, kDesCbc, iv), DesCrypt(key, completed, kDecipher, kDesCbc, iv));
  // Empty cipher text gives empty output, not a block.
  EXPECT_EQ(DesCrypt(key, "", kDecipher, kDesCbc, iv), "");
}

TEST(DesCrypt, ModeAndDirectionFlags) {
  const std::string key = FromHex("133457799BBCDFF1");
  const std::string data = FromHex("0123456789ABCDEF0123456789ABCDEF");
  // Two equal plaintext blocks in ECB must give two equal cipher blocks.
  const std::string ecb = DesCrypt(key, data, kDesEncrypt, kEcb);
  // ECB: equal blocks give equal cipher blocks, and any mode other than 1 is ECB.
  EXPECT_EQ(ecb.substr(0, 8), ecb.substr(8, 8));
  // Mode 7 with an all-ones vector still gives the ECB result, so the vector is ignored.
  EXPECT_EQ(DesCrypt(key, data, kDesEncrypt, 7, Iv("ffffffffffffffff")), ecb);
  // Any `encrypt` other than 1 deciphers.
  for (const int encrypt : {0, 2, -1}) EXPECT_EQ(DesCrypt(key, ecb, encrypt, kEcb), data + std::string(8, '\x08'));
}

TEST(DesCrypt, OnlyTheFirstEightIvBytesCount) {
  const std::string key = FromHex("0123456789abcdef");
  const std::string data = "initialisation vector";
  // A 12-byte vector enciphers the same as its first eight bytes alone.
  EXPECT_EQ(DesCrypt(key, data, kDesEncrypt, kDesCbc, Iv("1234567890abcdef")),
            DesCrypt(key, data, kDesEncrypt, kDesCbc, Iv("1234567890abcdef99887766")));
}

TEST(DesCrypt, RejectsShortKeysAndShortCbcVectors) {
  const std::string key = FromHex("0123456789abcdef");
  // Keys shorter than 8 bytes throw, and so does the empty key; CBC with a vector shorter than 8
  // bytes, or with none, throws too.
  EXPECT_THROW(DesCrypt("short", "data", kDesEncrypt, kEcb), Exception);
  EXPECT_THROW(DesCrypt("", "data", kDesEncrypt, kEcb), Exception);
  EXPECT_THROW(DesKeySchedule("1234567"), Exception);
  EXPECT_THROW(DesCrypt(key, "data", kDesEncrypt, kDesCbc, Iv("01020304050607")), Exception);
  EXPECT_THROW(DesCrypt(key, "data", kDesEncrypt, kDesCbc), Exception);
  EXPECT_NO_THROW(DesCrypt(key, "data", kDesEncrypt, kEcb));  // ECB never reads the vector
}

}  // namespace
}  // namespace pavix
