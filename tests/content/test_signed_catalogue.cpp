// The signed catalogue's form: the signature is the last member, over the text before it; any
// change to that text, another key, a member after the signature or none at all is refused.
#include <gtest/gtest.h>

#include <functional>

#include "content/SignedCatalogue.h"
#include "platform/Signature.h"

namespace {

// The pair is made anew for the run, so the tests compare against what Sign and Split return, not
// a stored signature. SignedWithAnotherKey relies on a second call giving a different pair.
const platform::SigningKeyPair kKeys = platform::MakeSigningKeyPair();
const std::string kBody = R"({"version":"3","packHeaders":[{"packId":7,"price":50}]})";

TEST(SignedCatalogue, TheSignedTextIsTheBodyWithOneMoreMember) {
  const std::string text = SignedCatalogue::Sign(kBody, kKeys.secretKeyHex);
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // check. The body goes in without its closing brace, which comes back after the signature.
  ASSERT_EQ(text.rfind(kBody.substr(0, kBody.size() - 1) + ",\"signature\":\"", 0), 0u) << text;
  // A newline after the text is tolerated, and the body comes back with its closing brace
  // restored.
  auto parts = SignedCatalogue::Split(text + "\n");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->body, kBody);
  EXPECT_EQ(parts->signature.size(), 128u);
  std::string why;
  // On a refusal the result is empty and value_or gives the reason instead, so a failure prints
  // it. The reason is passed by reference and read after Verify has filled it.
  EXPECT_EQ(SignedCatalogue::Verify(text, kKeys.publicKeyHex, &why).value_or(why), kBody);
  // An empty object signs too.
  EXPECT_EQ(SignedCatalogue::Verify(SignedCatalogue::Sign("{}", kKeys.secretKeyHex), kKeys.publicKeyHex, &why), "{}");
}

// One refused text: change takes the properly signed text and returns what Verify is given; why is
// a fragment its reason must contain.
struct Tamper {
  const char* name;
  std::function<std::string(std::string)> change;
  const char* why;
  friend void PrintTo(const Tamper& t, std::ostream* os) { *os << t.name; }
};

class SignedCatalogueRefusals : public ::testing::TestWithParam<Tamper> {};

// The reason matters as much as the refusal: "not signed" means the text lacks the form, "does not
// hold" that the form is there but the signature does not match.
TEST_P(SignedCatalogueRefusals, Refused) {
  const std::string text = GetParam().change(SignedCatalogue::Sign(kBody, kKeys.secretKeyHex));
  std::string why;
  EXPECT_FALSE(SignedCatalogue::Verify(text, kKeys.publicKeyHex, &why));
  EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
}

// Replaces the first occurrence only. The string must contain from: otherwise replace throws, so a
// row cannot pass on unchanged text.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Tampered, SignedCatalogueRefusals,
    ::testing::Values(
        Tamper{"PriceChanged", [](std::string text) { return Replace(text, "\"price\":50", "\"price\":0"); },
               "does not hold"},
        Tamper{"SignatureChanged",
               [](std::string text) {
                 // The text ends in a signature digit, a quote and a brace, so size - 3 is the
                 // last digit. A 0 becomes 1 and anything else 0, so it always changes.
                 char& c = text[text.size() - 3];
                 c = c == '0' ? '1' : '0';
                 return text;
               },
               "does not hold"},
        Tamper{"MemberAfterTheSignature",
               [](std::string text) { return text.substr(0, text.size() - 1) + ",\"price\":0}"; }, "not signed"},
        Tamper{"SignatureMovedFirst",
               [](std::string) {
                 // The signature is the genuine one for this body; its place alone is wrong.
                 auto parts = SignedCatalogue::Split(SignedCatalogue::Sign(kBody, kKeys.secretKeyHex));
                 return "{\"signature\":\"" + parts->signature + "\"," + kBody.substr(1);
               },
               "not signed"},
        Tamper{"NotSigned", [](std::string) { return kBody; }, "not signed"},
        // Found by the fuzzer: a tail of the right form after something that is not an object.
        Tamper{"NotAnObject", [](std::string) { return std::string(R"(],"signature":"00"})"); }, "not signed"},
        Tamper{"ACommaInAnEmptyObject", [](std::string) { return std::string("{ \n,\"signature\":\"00\"}"); },
               "not signed"},
        Tamper{"SignedWithAnotherKey",
               [](std::string) { return SignedCatalogue::Sign(kBody, platform::MakeSigningKeyPair().secretKeyHex); },
               "does not hold"},
        Tamper{"ShortSignature",
               [](std::string text) { return Replace(text, SignedCatalogue::Split(text)->signature, "abcd"); },
               "does not hold"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(SignedCatalogue, ContentVersionsAreWholeNumbers) {
  EXPECT_EQ(SignedCatalogue::ContentVersion("12"), 12u);
  EXPECT_EQ(SignedCatalogue::ContentVersion("0"), 0u);
  // The last has twenty digits and exceeds the largest 64-bit value, 18446744073709551615: it is
  // refused, not wrapped.
  for (const char* bad : {"", "1.2", "-1", " 3", "3a", "99999999999999999999"})
    EXPECT_FALSE(SignedCatalogue::ContentVersion(bad)) << bad;
}

}  // namespace
