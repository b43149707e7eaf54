#pragma once
// The logical expressions AND, OR and NOT over other expressions, the
// builders that make them from triggers and counted pointers, and the
// builder of a level's postfix trigger lists.
//
// A logical expression holds one reference on each operand, is never in the
// manager's active array and computes its value whenever it is asked
// (IsTrue); watching it watches its operands, which is how the manager keeps
// them refreshed. An operand is null only in a node made for a load until
// its references are read; a null operand answers false. No node ever
// becomes its own operand, directly or further down: a loaded reference or a
// replacement that would close a loop is not taken.
#include <cstddef>
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CBitStream;

// The two-operand base of CExpAnd and CExpOr: a conjunction needs both
// operands (the second is not asked when the first is false), a disjunction
// either (the second is not asked when the first is true).
class CExpBinary : public CExpression {
 public:
  ~CExpBinary() override;
  bool IsTrue() override;
  void Serialize(CBitStream& stream, int pass) override;
  int GetWatcherCount() const override;
  int GetWatcherCountForRelease() const override;
  void AddWatcher() override;
  void RemoveWatcher() override;
  void Replace(CExpression* old_expression, CExpression* replacement) override;
  bool Contains(const CExpression* expression) const override;
  void SetActive(bool active) override;
  int32_t GetHandle() const override;
  uint32_t GetChecksum() const override;
  void Reset() override;
  // Both operands' active bits (a conjunction), or either's.
  bool AreOperandsActive() const;

  CExpression* First() const { return first_; }
  CExpression* Second() const { return second_; }

 protected:
  // Takes a reference on each operand (null only for a node made for a load).
  CExpBinary(CExpression* first, CExpression* second, bool conjunction);

  CExpression* first_;
  CExpression* second_;
  bool conjunction_;
};

class CExpAnd final : public CExpBinary {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CExpAnd");
  CExpAnd(CExpression* first, CExpression* second) : CExpBinary(first, second, true) {}
  const char* GetClassName() const override { return "CExpAnd"; }
  uint32_t GetType() const override { return kTypeHash; }
  static CExpression* CreateForLoad(CBitStream&) { return new CExpAnd(nullptr, nullptr); }
};

class CExpOr final : public CExpBinary {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CExpOr");
  CExpOr(CExpression* first, CExpression* second) : CExpBinary(first, second, false) {}
  const char* GetClassName() const override { return "CExpOr"; }
  uint32_t GetType() const override { return kTypeHash; }
  static CExpression* CreateForLoad(CBitStream&) { return new CExpOr(nullptr, nullptr); }
};

class CExpNot final : public CExpression {
 public:
  explicit CExpNot(CExpression* operand);
  ~CExpNot() override;
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CExpNot"; }
  // The opposite of the operand.
  bool IsTrue() override;
  int GetWatcherCount() const override;
  int GetWatcherCountForRelease() const override;
  void AddWatcher() override;
  void RemoveWatcher() override;
  void Replace(CExpression* old_expression, CExpression* replacement) override;
  bool Contains(const CExpression* expression) const override;
  void SetActive(bool active) override;
  uint32_t GetType() const override { return kTypeHash; }
  int32_t GetHandle() const override;
  uint32_t GetChecksum() const override;
  void Reset() override;
  bool AreOperandsActive() const;

  CExpression* Operand() const { return operand_; }
  static CExpression* CreateForLoad(CBitStream& stream);
  static constexpr uint32_t kTypeHash = CrcStringConst("CExpNot");

 private:
  CExpression* operand_;
};

// Builders: each makes one node over the operands' expressions and answers
// it with a reference for the result (the node then has two references).
// An empty operand is one that is never true: an AND over it is false, an OR
// answers the other operand and a NOT over it is true.
CExpressionRef MakeNotExpression(const CTrigger& operand);
CExpressionRef MakeNotExpressionRef(const CExpressionRef& operand);
CExpressionRef MakeAndExpression(const CTrigger& first, const CTrigger& second);
CExpressionRef MakeAndExpressionTriggerRef(const CTrigger& first, const CExpressionRef& second);
CExpressionRef MakeAndExpressionRef(const CExpressionRef& first, const CTrigger& second);
CExpressionRef MakeAndExpressionRefs(const CExpressionRef& first, const CExpressionRef& second);
CExpressionRef MakeOrExpression(const CTrigger& first, const CTrigger& second);
CExpressionRef MakeOrExpressionTriggerRef(const CTrigger& first, const CExpressionRef& second);
CExpressionRef MakeOrExpressionRefTrigger(const CExpressionRef& first, const CTrigger& second);
CExpressionRef MakeOrExpressionRef(const CExpressionRef& first, const CExpressionRef& second);

// The operator tokens of postfix lists.
inline constexpr uint32_t kPostfixAnd = CrcStringConst("&");
inline constexpr uint32_t kPostfixOr = CrcStringConst("|");
inline constexpr uint32_t kPostfixNot = CrcStringConst("!");
// Operands a postfix list may stack.
inline constexpr int kPostfixStackDepth = 32;

// Builds the expression of a level's postfix list: `tokens` holds up to
// `max_tokens` name hashes and operator hashes, ended by a 0 entry. Names are
// the level's trigger records. A malformed list (an operator without its
// operands, a 33rd operand, a name no record has, a missing end, an empty
// list, more than one result) gives an empty trigger. When the three
// difficulty flags differ the result is ANDed after a difficulty trigger made
// from them; the latch flag becomes the result's latched bit.
CTrigger BuildTriggerFromPostfix(const uint32_t* tokens, size_t max_tokens, bool latch, bool for_level0,
                                 bool for_levels1_and2, bool for_option_flag);
