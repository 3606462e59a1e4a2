#include "xml/name_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace accbridge::xml {
namespace {

constexpr char kSeparator = '\x01';

// The namespace name and local name that a resolved name stands for, read
// back from a finished document of the same builder.
class Names {
 public:
  Names() : cache_(builder_, kSeparator) {}

  QualifiedName resolve(const std::string& reported) { return cache_.resolve(reported); }

  std::pair<std::string, std::string> spelled(QualifiedName name) {
    if (!builder_.complete()) {
      builder_.startElement(Document::kNoNamespace, builder_.intern("r"));
      builder_.endElement();
    }
    const Document& document = builder_.document();
    return {std::string(document.name(name.namespaceId)),
            std::string(document.name(name.localNameId))};
  }

 private:
  DocumentBuilder builder_;
  NameCache cache_;
};

std::string reported(const std::string& space, const std::string& local) {
  return space.empty() ? local : space + kSeparator + local;
}

// A name written with a prefix is reported with it after a second
// separator: the same namespace and local name as without it, and the
// prefix kept beside them, each spelling cached on its own.
TEST(NameCache, PrefixesComeWithTheNameTheyWrite) {
  Names names;
  const std::string space = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
  const QualifiedName plain = names.resolve(reported(space, "ID"));
  const QualifiedName prefixed = names.resolve(reported(space, "ID") + kSeparator + "cbc");
  const QualifiedName other = names.resolve(reported(space, "ID") + kSeparator + "b");
  EXPECT_EQ(names.spelled(prefixed), names.spelled(plain));
  EXPECT_EQ(names.spelled(other), names.spelled(plain));
  EXPECT_EQ(plain.prefixId, Document::kNoNamespace);
  EXPECT_NE(prefixed.prefixId, other.prefixId);
  EXPECT_EQ(names.resolve(reported(space, "ID") + kSeparator + "cbc").prefixId, prefixed.prefixId);
  EXPECT_EQ(names.spelled({prefixed.prefixId, prefixed.prefixId}).second, "cbc");
}

// Names of the same length that end in the same sixteen bytes start their
// search in the same slot; each must still come back as itself, however they
// alternate, and whether it was met before or not.
TEST(NameCache, NamesThatShareTheirTailStayApart) {
  Names names;
  std::vector<std::pair<std::string, std::string>> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string space = "urn:space:" + std::to_string(100 + i);
    expected.emplace_back(space, "SellerTradeParty");
  }
  expected.emplace_back("", "SellerTradeParty");
  expected.emplace_back("urn:space:100", "BuyerTradeParty");
  // Forwards, backwards, then the odd places before the even ones.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < expected.size(); ++i) order.push_back(i);
  for (std::size_t i = expected.size(); i-- > 0;) order.push_back(i);
  for (std::size_t i = 1; i < expected.size(); i += 2) order.push_back(i);
  for (std::size_t i = 0; i < expected.size(); i += 2) order.push_back(i);
  for (const std::size_t i : order) {
    const auto& [space, local] = expected[i];
    EXPECT_EQ(names.spelled(names.resolve(reported(space, local))), expected[i]) << "name " << i;
  }
}

TEST(NameCache, ShortAndLongNamesWithAndWithoutNamespace) {
  struct Case {
    std::string space;
    std::string local;
  };
  const std::string longSpace(600, 'n');
  const Case cases[] = {
      {"", "a"},
      {"", "ab"},
      {"u", "a"},
      {"", std::string(15, 'x')},
      {"", std::string(16, 'x')},
      {"", std::string(17, 'x')},
      {"urn:x", std::string(15, 'x')},
      {longSpace, "Invoice"},  // longer than any name the cache keeps a copy of
      {longSpace + "m", "Invoice"},
  };
  Names names;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(names.spelled(names.resolve(reported(c.space, c.local))),
                std::make_pair(c.space, c.local))
          << c.space.size() << " + " << c.local;
    }
  }
}

// Far more names than the cache has slots, and more bytes than it keeps before
// starting afresh: every name, met again later, is still itself.
TEST(NameCache, ManyNamesComeBackAsThemselves) {
  Names names;
  std::vector<std::pair<std::string, std::string>> expected;
  for (int i = 0; i < 6000; ++i) {
    expected.emplace_back(
        "urn:oasis:names:specification:ubl:schema:xsd:Common-" + std::to_string(i % 7),
        "Element" + std::to_string(i) + std::string(i % 50, 'x'));
  }
  std::vector<QualifiedName> first;
  for (const auto& [space, local] : expected)
    first.push_back(names.resolve(reported(space, local)));
  for (std::size_t i = expected.size(); i-- > 0;) {
    const auto& [space, local] = expected[i];
    const QualifiedName again = names.resolve(reported(space, local));
    EXPECT_EQ(again.namespaceId, first[i].namespaceId);
    EXPECT_EQ(again.localNameId, first[i].localNameId);
    EXPECT_EQ(names.spelled(again), expected[i]);
  }
}

}  // namespace
}  // namespace accbridge::xml
