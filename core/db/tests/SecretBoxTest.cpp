/*
 * Seals text with a key kept in a file and opens it again, checking what happens to the key file
 * on the way. The file appears when the first non-empty text is sealed, and later boxes on the
 * same path reuse it. Failures show as an empty seal or a false Open.
 */
#include "core/db/SecretBox.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace secret_box_test {

namespace {

using namespace ovtest;

class SecretBoxTest : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so it has to be declared after it.
    std::string keyFile = dir.file("orvan.key");
};

TEST_F(SecretBoxTest, sealedTextOpensToTheSecretAndHidesIt)
{
    SecretBox box(keyFile);
    const std::string sealed = box.Seal("p@ss word");
    EXPECT_TRUE(SecretBox::IsSealed(sealed));
    EXPECT_EQ(sealed.find("p@ss"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(box.Open(sealed, plain));
    EXPECT_EQ(plain, "p@ss word");
    // Sealing the same text twice gives different results, so sealed values cannot be compared for
    // equality.
    EXPECT_NE(box.Seal("p@ss word"), sealed);
}

TEST_F(SecretBoxTest, keyFileIsOwnerOnlyAndReusedByAnotherBox)
{
    const std::string sealed = SecretBox(keyFile).Seal("secret");
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    const std::string key = readFile(keyFile);
    SecretBox other(keyFile);
    std::string plain;
    ASSERT_TRUE(other.Open(sealed, plain));
    EXPECT_EQ(plain, "secret");
    other.Seal("again");
    EXPECT_EQ(readFile(keyFile), key);
}

TEST_F(SecretBoxTest, tamperedOrForeignTextDoesNotOpen)
{
    SecretBox box(keyFile);
    std::string sealed = box.Seal("secret");
    std::string plain = "x";
    std::string tampered = sealed;
    // Swapping between 'A' and 'B' guarantees that the character really changes.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(box.Open(tampered, plain));
    EXPECT_EQ(plain, "");
    EXPECT_FALSE(box.Open("gcm1:not base64!", plain));
    SecretBox stranger(dir.file("other.key"));
    // Sealing gives this box a key of its own, so Open fails because the key differs, not because
    // there is none.
    stranger.Seal("make a key");
    EXPECT_FALSE(stranger.Open(sealed, plain));
}

TEST_F(SecretBoxTest, clearAndEmptyTextsPassThrough)
{
    SecretBox box(keyFile);
    EXPECT_EQ(box.Seal(""), "");
    EXPECT_FALSE(fileExists(keyFile));
    std::string plain;
    ASSERT_TRUE(box.Open("older clear value", plain));
    EXPECT_EQ(plain, "older clear value");
}

TEST_F(SecretBoxTest, damagedKeyFileIsNeverReplaced)
{
    writeFile(keyFile, "short");
    SecretBox box(keyFile);
    EXPECT_EQ(box.Seal("secret"), "");
    // A new key would make everything sealed under the old one unreadable, so the file is left as
    // found.
    EXPECT_EQ(readFile(keyFile), "short");
}

TEST_F(SecretBoxTest, noKeyFileNoSeal)
{
    SecretBox box;
    EXPECT_EQ(box.Seal("secret"), "");
}

} // namespace

} // namespace secret_box_test
