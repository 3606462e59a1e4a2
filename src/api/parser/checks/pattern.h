#pragma once

// A pattern: one rule set's way of looking at a document.
//
// The official rules come in patterns, each with its own list of contexts
// (the rule groups). Every pattern looks at every element on its own: an
// element belongs to the first group of the pattern that it matches, or to
// none, whatever the other patterns make of it. So the model rules, the
// code lists, the syntax and the national rules each see an element once,
// and one walk over the document serves them all.
//
// A document has hundreds of elements and most are no pattern's context.
// Each pattern says which names can start one of its groups, and the walk
// asks a pattern only about the elements of those names: an element costs
// one look in a table, however many patterns there are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/parser/checks/binding.h"
#include "api/parser/checks/names.h"
#include "api/parser/checks/rule.h"
#include "xml/xml_document.h"

namespace accbridge::parser::checks {

// The index of a rule group within its pattern.
using Group = std::uint8_t;

// Where a pattern's rules run: the context element, what the walk found
// around it, and the whole document.
struct Site {
  const xml::Document& document;
  const DocumentNames& names;
  xml::Element invoice;                // the document element
  xml::Element node;                   // the context element
  std::optional<xml::Element> parent;  // nothing for the document element
  std::optional<xml::Element> grandparent;
  // Every invoice line of the document, at any depth, in document order.
  const std::vector<xml::Element>& lines;
};

// The elements a pattern can make one of its groups: those of the names
// listed, those whose local name ends in one of the endings, or every
// element.
struct Starts {
  std::vector<Name> names;
  // For a context that is a test on any element (an empty leaf), which then
  // costs a call for each element.
  bool everyElement = false;
  // For a context told by the end of a name in any namespace (an amount, an
  // attachment): the endings are matched once per name of the document.
  std::vector<std::string_view> endings = {};
};

// A rule broken at a site.
struct Broken {
  const char* id;
  Level level;
  std::size_t order;  // the rule's place in its pattern
  std::string description;
};

class Pattern {
 public:
  virtual ~Pattern() = default;
  virtual RuleSet ruleSet() const = 0;
  // Which elements groupOf can answer with a group for; the walk asks about
  // no other element. Every element unless the pattern says otherwise: a
  // pattern that can name its contexts should.
  virtual const Starts& starts() const;
  // The group the element is, given the elements above it; nothing when it
  // is none. Called once per element that starts() admits.
  virtual std::optional<Group> groupOf(const DocumentNames& names, const xml::Element& element,
                                       const Ancestors& ancestors) const = 0;
  // Whether the group's elements are the invoice lines, which the walk
  // collects for the rules that add the lines up.
  virtual bool linesAre(Group) const { return false; }
  // Runs the group's rules at the site, adding each one broken.
  virtual void run(Group group, const Site& site, std::vector<Broken>& broken) const = 0;
};

}  // namespace accbridge::parser::checks
