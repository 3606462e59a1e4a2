#include "api/parser/checks/ubl_syntax_invoice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/parser/checks/ubl_syntax_table_generated.h"
#include "api/parser/checks/ubl_syntax_text.h"

namespace accbridge::parser::checks {

namespace {

using namespace ubl_syntax;

constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::uint16_t kInvoice = 0;
constexpr std::uint16_t kAnywhere = 1;
constexpr std::size_t kLocalCount = static_cast<std::size_t>(Local::count);
constexpr std::size_t kAttributeCount = static_cast<std::size_t>(AttributeName::count);

// An element's name as the table spells it: a prefix and a local name of the
// table, or none.
struct Key {
  Prefix prefix = Prefix::cac;
  std::uint16_t local = kNone;
  bool hand = false;  // a name the rules written by hand look for
  bool is(Prefix p, Local l) const { return local == static_cast<std::uint16_t>(l) && prefix == p; }
};

// The table arranged for the walk, built once: each step's child of a
// name found by one hash probe, the steps where paths at any depth start
// by name, and the rows that look at each step and at its attributes.
class Index {
 public:
  Index() {
    for (std::size_t i = 0; i < kLocalCount; ++i) {
      names_.emplace(kLocalNames[i], Names{static_cast<std::uint16_t>(i), kNone});
    }
    for (std::size_t i = 0; i < kAttributeCount; ++i) {
      names_.emplace(kAttributeNames[i], Names{kNone, kNone}).first->second.attribute =
          static_cast<std::uint16_t>(i);
    }
    for (const Local local : {Local::PaymentID, Local::PaymentMeansCode, Local::UBLVersionID,
                              Local::AdditionalDocumentReference, Local::PartyTaxScheme}) {
      names_[kLocalNames[static_cast<std::size_t>(local)]].hand = true;
    }
    starts_.fill(kNone);
    transitions_.fill(Transition{});
    for (std::size_t i = 2; i < kStepCount; ++i) {
      const Step& step = kSteps[i];
      const Key key{step.prefix, static_cast<std::uint16_t>(step.name)};
      if (step.parent == kAnywhere) {
        starts_[slotOf(key)] = static_cast<std::uint16_t>(i);
        continue;
      }
      std::size_t slot = hash(step.parent, key);
      while (transitions_[slot].parent != kNone) slot = (slot + 1) & (kTransitionSlots - 1);
      transitions_[slot] =
          Transition{step.parent, key.local, key.prefix, static_cast<std::uint16_t>(i)};
    }
    elementRows_.resize(kStepCount);
    attributeRows_.resize(kStepCount);
    anywhereAttributeRows_.resize(kAttributeCount);
    for (std::size_t row = 0; row < kRuleCount; ++row) {
      const TableRule& rule = kRules[row];
      if (rule.kind == Kind::hand) {
        handRows_.push_back(static_cast<std::uint16_t>(row));
        continue;
      }
      if (rule.attribute == AttributeName::count) {
        elementRows_[rule.step].push_back(static_cast<std::uint16_t>(row));
      } else if (rule.step == kAnywhere) {
        anywhereAttributeRows_[static_cast<std::size_t>(rule.attribute)].push_back(
            static_cast<std::uint16_t>(row));
      } else {
        attributeRows_[rule.step].push_back(static_cast<std::uint16_t>(row));
      }
    }
    flags_.fill(0);
    for (std::size_t i = 2; i < kStepCount; ++i) flags_[kSteps[i].parent] |= kLeadsOn;
    for (std::size_t i = 0; i < kStepCount; ++i) {
      if (!elementRows_[i].empty()) flags_[i] |= kElementRows;
      if (!attributeRows_[i].empty()) flags_[i] |= kAttributeRows;
    }
    supplierParty_ =
        path({{Prefix::cac, Local::AccountingSupplierParty}, {Prefix::cac, Local::Party}});
    customerParty_ =
        path({{Prefix::cac, Local::AccountingCustomerParty}, {Prefix::cac, Local::Party}});
  }

  // A name as an element's local name and as an attribute's name of the
  // table, each kNone when the table has no such name.
  struct Names {
    std::uint16_t local;
    std::uint16_t attribute;
    bool hand = false;  // handRules() looks for an element of that name
  };
  Names namesOf(std::string_view name) const {
    const auto found = names_.find(name);
    return found == names_.end() ? Names{kNone, kNone} : found->second;
  }

  // The child step of that name, or kNone.
  std::uint16_t child(std::uint16_t step, const Key& key) const {
    for (std::size_t slot = hash(step, key);; slot = (slot + 1) & (kTransitionSlots - 1)) {
      const Transition& transition = transitions_[slot];
      if (transition.parent == kNone) return kNone;
      if (transition.parent == step && transition.local == key.local &&
          transition.prefix == key.prefix) {
        return transition.child;
      }
    }
  }
  // The step where a path at any depth starts with that name, or kNone.
  std::uint16_t start(const Key& key) const { return starts_[slotOf(key)]; }

  // Whether the step has children, rows of its own, rows of its attributes.
  bool leadsOn(std::uint16_t step) const { return (flags_[step] & kLeadsOn) != 0; }
  bool hasElementRows(std::uint16_t step) const { return (flags_[step] & kElementRows) != 0; }
  bool hasAttributeRows(std::uint16_t step) const { return (flags_[step] & kAttributeRows) != 0; }
  const std::vector<std::uint16_t>& elementRows(std::uint16_t step) const {
    return elementRows_[step];
  }
  const std::vector<std::uint16_t>& attributeRows(std::uint16_t step) const {
    return attributeRows_[step];
  }
  // The rows of paths at any depth made of an attribute alone.
  const std::vector<std::uint16_t>& anywhereAttributeRows(std::uint16_t attribute) const {
    return anywhereAttributeRows_[attribute];
  }
  const std::vector<std::uint16_t>& handRows() const { return handRows_; }
  std::uint16_t supplierParty() const { return supplierParty_; }
  std::uint16_t customerParty() const { return customerParty_; }

 private:
  struct Transition {
    std::uint16_t parent = kNone;
    std::uint16_t local = kNone;
    Prefix prefix = Prefix::cac;
    std::uint16_t child = kNone;
  };
  // Twice the steps, a power of two: short probes.
  static constexpr std::size_t kTransitionSlots = 2048;
  static_assert(kTransitionSlots >= 2 * kStepCount, "the transition table is too small");

  static std::size_t hash(std::uint16_t step, const Key& key) {
    const std::size_t mixed = (static_cast<std::size_t>(step) * 40503U) ^
                              (static_cast<std::size_t>(key.local) * 2654435761U) ^
                              static_cast<std::size_t>(key.prefix);
    return (mixed ^ (mixed >> 11)) & (kTransitionSlots - 1);
  }
  static std::size_t slotOf(const Key& key) {
    return static_cast<std::size_t>(key.prefix) * kLocalCount + key.local;
  }

  std::uint16_t path(std::initializer_list<std::pair<Prefix, Local>> steps) const {
    std::uint16_t step = kInvoice;
    for (const auto& [prefix, local] : steps) {
      step = child(step, Key{prefix, static_cast<std::uint16_t>(local)});
      if (step == kNone) throw std::logic_error("a party's step is missing from the syntax table");
    }
    return step;
  }

  static constexpr std::uint8_t kLeadsOn = 1;
  static constexpr std::uint8_t kElementRows = 2;
  static constexpr std::uint8_t kAttributeRows = 4;

  // Arrays of fixed sizes: the walk reaches them at fixed offsets.
  std::unordered_map<std::string_view, Names> names_;
  std::array<std::uint8_t, kStepCount> flags_;
  std::array<std::uint16_t, 3 * kLocalCount> starts_;
  std::array<Transition, kTransitionSlots> transitions_;
  std::vector<std::vector<std::uint16_t>> elementRows_;
  std::vector<std::vector<std::uint16_t>> attributeRows_;
  std::vector<std::vector<std::uint16_t>> anywhereAttributeRows_;
  std::vector<std::uint16_t> handRows_;
  std::uint16_t supplierParty_ = kNone;
  std::uint16_t customerParty_ = kNone;
};

const Index& index() {
  static const Index built;
  return built;
}

// The document's names looked up in the table once each: a document uses a
// few hundred names, each one many times.
class Keys {
 public:
  Keys(const xml::Document& document, const Index& index)
      : document_(document),
        index_(index),
        cac_(idOf(document, kCac)),
        cbc_(idOf(document, kCbc)),
        ext_(idOf(document, kExt)),
        entries_(document.nameCount(), Index::Names{kUnknown, kUnknown}) {}

  Key of(const xml::Element& element) {
    Key key;
    const xml::NameId space = element.namespaceId();
    if (space == cac_) {
      key.prefix = Prefix::cac;
    } else if (space == cbc_) {
      key.prefix = Prefix::cbc;
    } else if (space == ext_) {
      key.prefix = Prefix::ext;
    } else {
      return key;
    }
    const Index::Names& names = of(element.localNameId());
    key.local = names.local;
    key.hand = names.hand;
    return key;
  }
  std::uint16_t attribute(xml::NameId id) { return of(id).attribute; }

 private:
  static constexpr std::uint16_t kUnknown = 0xFFFE;
  // No name of the document: a namespace the document does not use.
  static constexpr xml::NameId kAbsent = 0xFFFFFFFFU;
  static constexpr std::string_view kCac =
      "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
  static constexpr std::string_view kCbc =
      "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
  static constexpr std::string_view kExt =
      "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";

  static xml::NameId idOf(const xml::Document& document, std::string_view space) {
    return document.findName(space).value_or(kAbsent);
  }

  // Every name id of the document has its entry, looked up when first met.
  const Index::Names& of(xml::NameId id) {
    Index::Names& entry = entries_[id];
    if (entry.local == kUnknown) entry = index_.namesOf(document_.name(id));
    return entry;
  }

  const xml::Document& document_;
  const Index& index_;
  xml::NameId cac_;
  xml::NameId cbc_;
  xml::NameId ext_;
  std::vector<Index::Names> entries_;
};

// Deeper than most invoices nest: the frames are not moved on the way down.
constexpr std::size_t kUsualDepth = 32;

// What the walk keeps of each element above the current one.
struct Frame {
  std::uint32_t end;
  Key key;
  std::uint16_t step;  // the element's step of the paths from the invoice, or kNone
  std::array<std::uint16_t, kDeepestAnywhere> anywhere;  // its steps of paths at any depth
  std::uint8_t anywhereCount;
};

std::string_view textOf(const xml::Element& element) {
  return element.text().value_or(std::string_view());
}

// The values of an element found anywhere, for "one value only" rules.
struct DistinctValues {
  std::optional<std::string> first;
  std::optional<std::string> other;
  void add(std::string_view value) {
    if (!first) {
      first = std::string(value);
    } else if (!other && value != *first) {
      other = std::string(value);
    }
  }
};

// What the rules written by hand gather during the walk.
struct HandFacts {
  bool versionSeen = false;
  bool version21 = false;
  bool schemeOutsideObject = false;     // UBL-CR-665
  bool objectAttachment = false;        // UBL-CR-666
  bool objectDescription = false;       // UBL-CR-673
  bool nameElsewhere = false;           // UBL-DT-18
  std::size_t objectIdentifiers = 0;    // UBL-SR-04
  std::size_t supplierVatIds = 0;       // UBL-SR-12
  std::size_t supplierOtherTaxIds = 0;  // UBL-SR-13
  std::size_t customerVatIds = 0;       // UBL-SR-18
  std::size_t sepaIdentifiers = 0;      // UBL-SR-29
  DistinctValues paymentIds;            // UBL-SR-44
  DistinctValues paymentMeansCodes;     // UBL-SR-47
};

// The rules written by hand, from what the walk gathered: whether the rule
// is broken, and then what is wrong.
bool handBroken(Hand rule, const HandFacts& facts, std::string& description) {
  const auto broken = [&](bool is, const char* text) {
    if (is) description = text;
    return is;
  };
  const auto atMostOnce = [&](const char* what, std::size_t found) {
    if (found <= 1) return false;
    description = tooMany(what, 1, found);
    return true;
  };
  const auto oneValue = [&](const char* what, const DistinctValues& values) {
    if (!values.other) return false;
    description =
        std::string(what) + " nisu jednaki: '" + *values.first + "' i '" + *values.other + "'.";
    return true;
  };
  switch (rule) {
    case Hand::UBL_CR_002:
      return broken(facts.versionSeen && !facts.version21,
                    "Verzija UBL-a (cbc:UBLVersionID) ne bi trebala biti navedena, osim kao 2.1.");
    case Hand::UBL_CR_665:
      return broken(facts.schemeOutsideObject,
                    "Shema identifikatora (schemeID) ne bi trebala biti navedena uz dodatni "
                    "dokument koji nije objekt računa (vrsta 130).");
    case Hand::UBL_CR_666:
      return broken(facts.objectAttachment,
                    "Dokument objekta računa (vrsta 130) ne smije imati prilog (cac:Attachment).");
    case Hand::UBL_CR_673:
      return broken(facts.objectDescription,
                    "Dokument objekta računa (vrsta 130) ne smije imati opis "
                    "(cbc:DocumentDescription).");
    case Hand::UBL_DT_18:
      return broken(facts.nameElsewhere,
                    "Atribut name smije se navesti samo uz oznaku načina plaćanja "
                    "(cbc:PaymentMeansCode).");
    case Hand::UBL_SR_04:
      return atMostOnce("Identifikator objekta računa (vrsta 130)", facts.objectIdentifiers);
    case Hand::UBL_SR_12:
      return atMostOnce("PDV broj prodavatelja (BT-31)", facts.supplierVatIds);
    case Hand::UBL_SR_13:
      return atMostOnce("Porezni broj prodavatelja (BT-32)", facts.supplierOtherTaxIds);
    case Hand::UBL_SR_18:
      return atMostOnce("PDV broj kupca (BT-48)", facts.customerVatIds);
    case Hand::UBL_SR_29:
      return atMostOnce("Identifikator vjerovnika (shema SEPA)", facts.sepaIdentifiers);
    case Hand::UBL_SR_44:
      return oneValue("Pozivi na broj (cbc:PaymentID)", facts.paymentIds);
    case Hand::UBL_SR_47:
      return oneValue("Načini plaćanja (BT-81)", facts.paymentMeansCodes);
  }
  return false;
}

class Walk {
 public:
  Walk(const Site& site, const Index& index)
      : site_(site), index_(index), keys_(site.document, index) {
    frames_.reserve(kUsualDepth);
  }

  void run() {
    const auto count = static_cast<std::uint32_t>(site_.document.elementCount());
    for (std::uint32_t i = 0; i < count; ++i) {
      while (!frames_.empty() && frames_.back().end <= i) frames_.pop_back();
      visit(xml::Element(site_.document, i));
    }
  }

  void report(std::vector<Broken>& broken) const;

 private:
  void visit(const xml::Element& element);
  void look(std::uint16_t step) {
    if (!index_.hasElementRows(step)) return;
    for (const std::uint16_t row : index_.elementRows(step)) mark(row);
  }
  void lookAttribute(std::uint16_t step, std::uint16_t attribute) {
    if (!index_.hasAttributeRows(step)) return;
    for (const std::uint16_t row : index_.attributeRows(step)) {
      if (static_cast<std::uint16_t>(kRules[row].attribute) == attribute) mark(row);
    }
  }
  // The step of that name below the parent step. The same name mostly
  // follows the same step again (each line's children), so the last answer
  // for each name is kept and a probe of the table made only on a change.
  std::uint16_t childOf(std::uint16_t parentStep, const Key& key) {
    Memo& memo = memo_[static_cast<std::size_t>(key.prefix) * kLocalCount + key.local];
    if (memo.parent != parentStep) {
      memo.parent = parentStep;
      memo.child = index_.child(parentStep, key);
    }
    return memo.child;
  }
  void mark(std::uint16_t row) {
    if (counts_[kRules[row].order]++ == 0) touched_.push_back(row);
  }
  void handRules(const xml::Element& element, const Key& key, const Frame* parent);
  void additionalDocument(const xml::Element& element, bool atInvoice);
  void partyTaxScheme(const xml::Element& element, std::uint16_t partyStep);

  const Site& site_;
  const Index& index_;
  Keys keys_;
  std::vector<Frame> frames_;
  struct Memo {
    std::uint16_t parent = kNone;
    std::uint16_t child = kNone;
  };
  std::array<Memo, 3 * kLocalCount> memo_{};        // by the name's prefix and local name
  std::array<std::uint32_t, kRuleCount> counts_{};  // by the rule's order
  std::vector<std::uint16_t> touched_;              // the first row reached of each rule
  HandFacts facts_;
};

void Walk::visit(const xml::Element& element) {
  const Frame* parent = frames_.empty() ? nullptr : &frames_.back();
  Frame frame{element.subtreeEnd(), keys_.of(element), kNone, {}, 0};
  const bool named = frame.key.local != kNone;
  if (!parent) {
    frame.step = kInvoice;
  } else if (named && parent->step != kNone) {
    frame.step = childOf(parent->step, frame.key);
  }
  if (named) {
    if (parent) {
      for (std::uint8_t i = 0; i < parent->anywhereCount; ++i) {
        const std::uint16_t step = childOf(parent->anywhere[i], frame.key);
        if (step != kNone) frame.anywhere[frame.anywhereCount++] = step;
      }
    }
    const std::uint16_t start = index_.start(frame.key);
    if (start != kNone) frame.anywhere[frame.anywhereCount++] = start;
  }
  if (parent && frame.step != kNone) look(frame.step);
  for (std::uint8_t i = 0; i < frame.anywhereCount; ++i) look(frame.anywhere[i]);
  element.eachAttribute([&](xml::NameId space, xml::NameId local, std::string_view value) {
    if (space != xml::Document::kNoNamespace) return;
    const std::uint16_t attribute = keys_.attribute(local);
    if (attribute == kNone) return;
    if (frame.step != kNone) lookAttribute(frame.step, attribute);
    for (std::uint8_t i = 0; i < frame.anywhereCount; ++i) {
      lookAttribute(frame.anywhere[i], attribute);
    }
    for (const std::uint16_t row : index_.anywhereAttributeRows(attribute)) mark(row);
    if (attribute == static_cast<std::uint16_t>(AttributeName::name) &&
        !frame.key.is(Prefix::cbc, Local::PaymentMeansCode)) {
      facts_.nameElsewhere = true;
    }
    if (attribute == static_cast<std::uint16_t>(AttributeName::schemeID) && parent &&
        frame.key.is(Prefix::cbc, Local::ID) &&
        parent->key.is(Prefix::cac, Local::PartyIdentification) && upperCaseIs(value, "SEPA")) {
      ++facts_.sepaIdentifiers;
    }
  });
  if (frame.key.hand) handRules(element, frame.key, parent);
  // Only an element with children is ever a parent, and only the steps that
  // lead on are kept for its children.
  if (frame.end == element.index() + 1) return;
  if (frame.step != kNone && !index_.leadsOn(frame.step)) frame.step = kNone;
  std::uint8_t kept = 0;
  for (std::uint8_t i = 0; i < frame.anywhereCount; ++i) {
    if (index_.leadsOn(frame.anywhere[i])) frame.anywhere[kept++] = frame.anywhere[i];
  }
  frame.anywhereCount = kept;
  frames_.push_back(frame);
}

void Walk::handRules(const xml::Element& element, const Key& key, const Frame* parent) {
  if (key.local == kNone) return;
  if (key.prefix == Prefix::cbc) {
    if (key.is(Prefix::cbc, Local::PaymentID)) {
      facts_.paymentIds.add(textOf(element));
    } else if (key.is(Prefix::cbc, Local::PaymentMeansCode)) {
      facts_.paymentMeansCodes.add(textOf(element));
    } else if (key.is(Prefix::cbc, Local::UBLVersionID) && parent && parent->step == kInvoice) {
      facts_.versionSeen = true;
      if (textOf(element) == "2.1") facts_.version21 = true;
    }
    return;
  }
  if (key.prefix != Prefix::cac || !parent) return;
  if (key.is(Prefix::cac, Local::AdditionalDocumentReference)) {
    additionalDocument(element, parent->step == kInvoice);
  } else if (key.is(Prefix::cac, Local::PartyTaxScheme) && parent->step != kNone &&
             (parent->step == index_.supplierParty() || parent->step == index_.customerParty())) {
    partyTaxScheme(element, parent->step);
  }
}

// cac:AdditionalDocumentReference[predicate]/child, as UBL-CR-665, -666,
// -673 and UBL-SR-04 read it.
void Walk::additionalDocument(const xml::Element& element, bool atInvoice) {
  bool object = false;     // cbc:DocumentTypeCode = '130'
  bool notObject = false;  // cbc:DocumentTypeCode != '130'
  bool typed = false;
  bool scheme = false;
  bool attachment = false;
  bool description = false;
  std::size_t identifiers = 0;
  for (const xml::Element child : element.children()) {
    const Key key = keys_.of(child);
    if (key.is(Prefix::cbc, Local::DocumentTypeCode)) {
      typed = true;
      (textOf(child) == "130" ? object : notObject) = true;
    } else if (key.is(Prefix::cbc, Local::ID)) {
      ++identifiers;
      if (child.attribute("schemeID")) scheme = true;
    } else if (key.is(Prefix::cac, Local::Attachment)) {
      attachment = true;
    } else if (key.is(Prefix::cbc, Local::DocumentDescription)) {
      description = true;
    }
  }
  if ((notObject || !typed) && scheme) facts_.schemeOutsideObject = true;
  if (object && attachment) facts_.objectAttachment = true;
  if (object && description) facts_.objectDescription = true;
  if (object && atInvoice) facts_.objectIdentifiers += identifiers;
}

// The seller's and the buyer's tax schemes, by their scheme's id:
// [cac:TaxScheme/upper-case(cbc:ID) = 'VAT'] and [... != 'VAT'], each true
// when any id is so.
void Walk::partyTaxScheme(const xml::Element& element, std::uint16_t partyStep) {
  bool vat = false;
  bool other = false;
  std::size_t companyIds = 0;
  for (const xml::Element child : element.children()) {
    const Key key = keys_.of(child);
    if (key.is(Prefix::cbc, Local::CompanyID)) {
      ++companyIds;
    } else if (key.is(Prefix::cac, Local::TaxScheme)) {
      for (const xml::Element id : child.children()) {
        if (!keys_.of(id).is(Prefix::cbc, Local::ID)) continue;
        (upperCaseIs(textOf(id), "VAT") ? vat : other) = true;
      }
    }
  }
  if (partyStep == index_.supplierParty()) {
    if (vat) facts_.supplierVatIds += companyIds;
    if (other) facts_.supplierOtherTaxIds += companyIds;
  } else if (vat) {
    facts_.customerVatIds += companyIds;
  }
}

// Each row the walk reached, once per rule (a line rule has a row for each
// line name), and the rules written by hand; the checks order the faults.
void Walk::report(std::vector<Broken>& broken) const {
  const bool creditNote = site_.names.is(site_.invoice, Name::cn_CreditNote);
  for (const std::uint16_t row : touched_) {
    const TableRule& rule = kRules[row];
    const std::uint32_t found = counts_[rule.order];
    if (rule.kind == Kind::absent && !(rule.invoiceOnly && creditNote)) {
      broken.push_back({rule.id, rule.level, rule.order, shouldNotInclude(rule.path, rule.level)});
    } else if (rule.kind == Kind::count && found > rule.most) {
      broken.push_back({rule.id, rule.level, rule.order,
                        tooMany(std::string("Element ") + rule.path, rule.most, found)});
    }
  }
  for (const std::uint16_t row : index_.handRows()) {
    const TableRule& rule = kRules[row];
    std::string description;
    if (handBroken(static_cast<Hand>(row), facts_, description)) {
      broken.push_back({rule.id, rule.level, rule.order, std::move(description)});
    }
  }
}

}  // namespace

void invoiceSyntaxFaults(const Site& site, std::vector<Broken>& broken) {
  Walk walk(site, index());
  walk.run();
  walk.report(broken);
}

}  // namespace accbridge::parser::checks
