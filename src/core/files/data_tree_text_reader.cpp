// The reader of the data-tree text form.
//
// A file is a sequence of items: function constructs 'name(values);' or
// 'name(values) { items }', assignments 'name = value;', enums
// 'enum { A, B = 5, C };' and directives (#include "file", #log "text",
// #dumpvar(name)). Values are numbers (with unit suffixes, 0b and 0x forms),
// quoted strings, copies of variables and aliases '&name'. Reading never
// stops at an error: every error is reported and the reader goes on with the
// next token, so a damaged file yields a partial tree.
#include <cstdlib>
#include <cstring>

#include "core/files/data_tree.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares hashes rather than texts, which lets the words stand as case labels.
bool IsReservedWord(const char* name) {
  switch (CrcString(0, name)) {
    case CrcStringConst("if"):
    case CrcStringConst("for"):
    case CrcStringConst("while"):
    case CrcStringConst("enum"):
      return true;
    default:
      return false;
  }
}

// Unit suffixes and their factors (32-bit floats).
bool UnitFactor(char suffix, float* factor) {
  // Case matters: 'm' is a thousandth and 'M' a million.
  switch (suffix) {
    case '%': *factor = 0.01f; return true;
    case 'c': *factor = 0.01f; return true;
    case 'd': *factor = 0.1f; return true;
    case 'm': *factor = 0.001f; return true;
    case 'u': *factor = 0.000001f; return true;
    case 'n': *factor = 1e-9f; return true;
    case 'p': *factor = 1e-12f; return true;
    case 'k': *factor = 1000.0f; return true;
    case 'M': *factor = 1000000.0f; return true;
    case 'G': *factor = 1e9f; return true;
    case 'T': *factor = 1e12f; return true;
    default: return false;
  }
}

// The longest start of the numeral of the form digits [. digits]
// [marker [sign] digits] (e, E, d or D as the marker), read as a double;
// 0.0 when the numeral begins with no number.
double LeadingDecimal(const char* t) {
  // The spare bytes hold the point, the exponent marker, its sign, a few exponent digits and the
  // end mark. The loops stop early enough that the end mark lands at index capacity + 6 at the
  // latest.
  char text[kPTreeTokenCapacity + 8];
  size_t out = 0;
  size_t i = 0;
  size_t digits = 0;
  while (IsDigit(t[i]) && out < kPTreeTokenCapacity) text[out++] = t[i++], ++digits;
  if (t[i] == '.') {
    text[out++] = t[i++];
    while (IsDigit(t[i]) && out < kPTreeTokenCapacity) text[out++] = t[i++], ++digits;
  }
  if (digits == 0) return 0.0;
  const char marker = t[i];
  if (marker == 'e' || marker == 'E' || marker == 'd' || marker == 'D') {
    size_t j = i + 1;
    if (t[j] == '+' || t[j] == '-') ++j;
    // A marker counts only when digits follow. In "5d" the 'd' is left out and 5 is returned, so
    // the caller can apply it as the unit 0.1.
    if (IsDigit(t[j])) {
      // strtod does not know 'd' as a marker, so it becomes 'e': "1.5d2" is read as "1.5e2", which
      // is 150.
      text[out++] = 'e';
      for (size_t k = i + 1; k < j; ++k) text[out++] = t[k];
      while (IsDigit(t[j]) && out < kPTreeTokenCapacity + 6) text[out++] = t[j++];
    }
  }
  text[out] = 0;
  return std::strtod(text, nullptr);
}

void CopyName(char* to, const char* from) {
  std::strncpy(to, from, kPTreeTokenCapacity - 1);
  to[kPTreeTokenCapacity - 1] = 0;
}

}  // namespace

// Puts a new tokenizer on top of the tokenizers_ chain, which the parse methods read from, and
// restores the outer one at the end, so a load started by #include leaves the including file's
// position alone. Syntax errors go to Report and do not change the result; false means that no
// tokenizer could be created.
bool CPTree::LoadText(const char* name, const uint8_t* data, uint32_t size, CPTreeScope* scope) {
  CPTreeTokenizer* tokenizer = CPTreeTokenizer::Create();
  if (!tokenizer) return false;
  tokenizer->Init(name, data, size, handler_, handlerContext_);
  tokenizer->ClearCharClasses();
  tokenizer->SetCharClass("#(,')\";{}=-+&", kPTreeCharPunctuation);
  tokenizer->SetCharClass("/", kPTreeCharComment);
  tokenizer->outer = tokenizers_;
  tokenizers_ = tokenizer;
  // ParseBlock also returns after punctuation that starts no item. At file level no block is open,
  // so reading goes on until the data end.
  while (ParseBlock(scope) != kPTreeTokenEnd) {
  }
  tokenizers_ = tokenizer->outer;
  tokenizer->Deactivate();
  CPTreeTokenizer::Destroy(tokenizer);
  return true;
}

// Reads items until a closing brace or the end of data. The two return values let ParseStatement
// tell a closed block (0) from one that ran out of data.
int CPTree::ParseBlock(CPTreeScope* scope) {
  for (;;) {
    const int kind = tokenizers_->PeekToken();
    if (kind == kPTreeTokenEnd) return kPTreeTokenEnd;
    if (kind == kPTreeTokenWord) {
      ParseStatement(scope);
    } else if (std::strcmp(tokenizers_->SavedToken(), "#") == 0) {
      ParseDirective(scope);
    } else {
      tokenizers_->ExpectWord("}");
      return 0;
    }
  }
}

// Reports anything but punctuation without consuming it, so the caller still finds the token and
// can carry on after the error.
int CPTree::PeekPunctuation() {
  CPTreeTokenizer* t = tokenizers_;
  const int kind = t->PeekToken();
  if (kind == kPTreeTokenWord)
    t->Report("Expected %s but found '%s'", "punctuation", t->SavedToken());
  else if (kind == kPTreeTokenEnd)
    t->Report("Expected %s but reached end of data", "punctuation");
  return kind;
}

// A bad name is only reported: the callers ignore the result, so a function or variable called
// 'for' is still defined.
bool CPTree::CheckIdentifier(const char* name) {
  if (IsLetter(name[0]) && !IsReservedWord(name)) return true;
  tokenizers_->Report("Illegal identifier name '%s'", name);
  return false;
}

void CPTree::SkipBlock() {
  CPTreeTokenizer* t = tokenizers_;
  // Starts at 1 because the caller has already consumed the opening brace; inner pairs raise and
  // lower the count until that one closes.
  int depth = 1;
  while (depth > 0) {
    const int kind = t->NextToken();
    if (kind == kPTreeTokenEnd) {
      t->Report("Expected %s but reached end of data", "'}'");
      return;
    }
    if (kind != kPTreeTokenPunctuation) continue;
    if (std::strcmp(t->Token(), "{") == 0) ++depth;
    if (std::strcmp(t->Token(), "}") == 0) --depth;
  }
}

void CPTree::ParseStatement(CPTreeScope* scope) {
  CPTreeTokenizer* t = tokenizers_;
  if (t->ExpectIdentifier() != kPTreeTokenWord) return;
  char name[kPTreeTokenCapacity];
  CopyName(name, t->Token());
  if (PeekPunctuation() != kPTreeTokenPunctuation) return;
  const char* peeked = t->SavedToken();

  if (std::strcmp(peeked, "(") == 0) {
    CheckIdentifier(name);
    CPTreeScope* child = ParseFunction(scope);
    const int kind = t->NextToken();
    if (kind == kPTreeTokenPunctuation && std::strcmp(t->Token(), ";") == 0) return;
    if (kind == kPTreeTokenPunctuation && std::strcmp(t->Token(), "{") == 0) {
      // ParseBlock and ParseStatement call each other once per nested block, so this limit bounds
      // the stack. The scope stays in the tree with its arguments, but its block is skipped.
      if (blockDepth_ >= kPTreeMaxBlockDepth) {
        t->Report("maximum nesting depth [%d] exceeded", kPTreeMaxBlockDepth);
        SkipBlock();
        return;
      }
      ++blockDepth_;
      if (ParseBlock(child) == kPTreeTokenEnd) t->Report("Expected %s but reached end of data", "'}'");
      --blockDepth_;
      return;
    }
    if (kind == kPTreeTokenEnd)
      t->Report("Expected %s but reached end of data", "'{' or ';'");
    else
      t->Report("Expected %s but found '%s'", "'{' or ';'", t->Token());
    return;
  }
  if (std::strcmp(peeked, "=") == 0) {
    ParseAssignment(scope);
    return;
  }
  if (std::strcmp(peeked, "{") == 0) {
    // Of the names that can stand directly before a brace, only enum is accepted; a function has
    // its argument list in between.
    if (CrcString(0, name) != CrcStringConst("enum")) {
      t->Report("Expected %s but found '%s'", "enum", name);
      return;
    }
    ParseEnum(scope);
    return;
  }
  t->Report("Expected %s but found '%s'", "function scope construct", peeked);
}

CPTreeScope* CPTree::ParseFunction(CPTreeScope* scope) {
  CPTreeTokenizer* t = tokenizers_;
  // The current token is still the name here, since ParseStatement has only peeked past it.
  CPTreeScope* child = CreateChildScope(scope, t->Token(), 0);
  if (child != nullptr) child->SetLine(t->Line());
  bool first = true;
  for (;;) {
    // Consumes the opening parenthesis on the first round and a comma on later ones. For 'f(1, 2)'
    // it takes '(', then the value 1, sees ',' and loops, takes ',' and the value 2, then leaves
    // at ')'.
    const int kind = t->NextToken();
    if (kind == kPTreeTokenWord)
      t->Report("Expected %s but found '%s'", "punctuation", t->Token());
    else if (kind == kPTreeTokenEnd)
      t->Report("Expected %s but reached end of data", "punctuation");
    CPTreeAtom* value = ParseValue(child);
    if (value)
      child->Arguments().PushBack(value);
    else if (!first)
      t->Report("Expected %s but found '%s'", "function argument", t->SavedToken());
    first = false;
    if (t->PeekToken() != kPTreeTokenPunctuation || std::strcmp(t->SavedToken(), ",") != 0) break;
  }
  t->ExpectWord(")");
  return child;
}

// Takes ownership of the value: it ends up in a new variable, in the existing one, or destroyed.
// Only this scope is searched, so assigning to a name known further out creates a new variable
// here.
void CPTree::AssignVariable(CPTreeScope* scope, const char* name, CPTreeAtom* value) {
  CPTreeAtom* existing = scope->FindMember(CrcString(0, name));
  if (!existing) {
    CPTreeAtom* reference = CPTreeAtom::Create();
    reference->SetReference(name, value);
    scope->Members().PushBack(reference);
    return;
  }
  // Checked before storing, because 'a = 1; a = &a;' would otherwise make a reference whose value
  // links back to itself. The old value is kept.
  if (PTreeLeadsTo(value, existing)) {
    tokenizers_->Report("alias of '%s' leads back to the variable itself", name);
    CPTreeAtom::Destroy(value);
    return;
  }
  if (existing->AtomicType() != value->AtomicType())
    tokenizers_->Report("Atomic type of '%s' is different to previous definition", name);
  // The reference atom is reused rather than replaced, so aliases that link to it stay valid and
  // see the new value.
  existing->SetReference(name, value);
}

void CPTree::ParseAssignment(CPTreeScope* scope) {
  CPTreeTokenizer* t = tokenizers_;
  char name[kPTreeTokenCapacity];
  CopyName(name, t->Token());
  CheckIdentifier(name);
  t->ExpectWord("=");
  // On failure the variable is left as it was, or undefined if it is new, and reading goes on at
  // the semicolon.
  CPTreeAtom* value = ParseValue(scope);
  if (value)
    AssignVariable(scope, name, value);
  else
    t->Report("Expected %s but found '%s'", "variable value", t->SavedToken());
  t->ExpectWord(";");
}

void CPTree::ParseEnum(CPTreeScope* scope) {
  CPTreeTokenizer* t = tokenizers_;
  t->ExpectWord("{");
  // Value for the next name without one of its own. 'enum { A, B = 5, C };' gives A 0, then B sets
  // the counter to 5, and C gets 6.
  int32_t counter = 0;
  do {
    const int kind = t->ExpectIdentifier();
    char name[kPTreeTokenCapacity];
    CopyName(name, t->Token());
    if (kind == kPTreeTokenWord) CheckIdentifier(name);
    t->ExpectPunctuation();
    if (std::strcmp(t->Token(), "=") == 0) {
      CPTreeAtom* value = ParseValue(scope);
      if (value && value->AtomicType() == kPTreeTypeInteger) {
        counter = value->GetInteger();
        CPTreeAtom::Destroy(value);
        // ParseValue has only peeked at the separator. Reading it makes it the current token,
        // which the loop condition tests for a comma.
        t->ExpectPunctuation();
      } else if (value) {
        t->Report("Expected %s but found '%s'", "integer value", t->PreviousToken());
        CPTreeAtom::Destroy(value);
      } else {
        t->Report("Expected %s but found '%s'", "integer value", t->Token());
      }
    }
    if (kind == kPTreeTokenWord) {
      CPTreeAtom* value = CPTreeAtom::Create();
      value->SetInteger(counter);
      AssignVariable(scope, name, value);
    }
    // Added as unsigned so that going past 2147483647 wraps to the lowest integer instead of being
    // a signed overflow.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
  } while (std::strcmp(t->Token(), ",") == 0);
  // The brace is already the current token, having ended the loop, so it is checked in place
  // rather than read.
  t->ExpectCurrent("}");
  t->ExpectWord(";");
}

void CPTree::ParseDirective(CPTreeScope* scope) {
  CPTreeTokenizer* t = tokenizers_;
  t->ExpectWord("#");
  if (t->ExpectIdentifier() != kPTreeTokenWord) return;
  const uint32_t directive = CrcString(0, t->Token());
  switch (directive) {
    case CrcStringConst("include"):
    case CrcStringConst("log"): {
      t->ExpectWord("\"");
      // Must come after the opening quote and before the next read, so that the text is read as
      // string content.
      t->BeginString('"');
      const bool named = t->ExpectIdentifier() == kPTreeTokenWord;
      char file[kPTreeTokenCapacity];
      CopyName(file, named ? t->Token() : "");
      t->ExpectWord("\"");
      // The file is loaded into the scope the directive stands in. Its name was copied out first
      // because the closing quote has been read since.
      if (directive == CrcStringConst("include") && named && !Load(file, scope))
        tokenizers_->Report("#include error : %s", lastError_);
      break;
    }
    case CrcStringConst("dumpvar"):
      t->ExpectWord("(");
      if (t->ExpectIdentifier() == kPTreeTokenWord) scope->FindVariable(CrcString(0, t->Token()));
      t->ExpectWord(")");
      break;
    default:
      t->Report("Unknown pre-processor directive '%s'", t->Token());
      break;
  }
}

// Returns a new atom the caller owns, or null. Punctuation that cannot start a value gives null
// without a report, which leaves it to the caller to decide whether a value was required;
// ParseFunction relies on this for an empty argument list.
CPTreeAtom* CPTree::ParseValue(CPTreeScope* scope) {
  CPTreeTokenizer* t = tokenizers_;
  if (CPTreeAtom* literal = ReadLiteral()) {
    PeekPunctuation();
    return literal;
  }
  const int kind = t->PeekToken();
  if (kind == kPTreeTokenEnd) {
    t->Report("Expected %s but reached end of data", "data value");
    return nullptr;
  }
  const bool alias = kind == kPTreeTokenPunctuation && std::strcmp(t->SavedToken(), "&") == 0;
  if (kind == kPTreeTokenPunctuation && !alias) return nullptr;
  if (alias) t->ExpectWord("&");
  if (t->ExpectIdentifier() != kPTreeTokenWord) {
    return nullptr;
  }
  char name[kPTreeTokenCapacity];
  CopyName(name, t->Token());
  CPTreeAtom* variable = scope->FindVariable(CrcString(0, name));
  CPTreeAtom* value = nullptr;
  if (!variable) {
    t->Report("'%s' : undeclared identifier", name);
  } else if (alias) {
    // The alias follows later assignments and the copy below does not: after 'a = 1; b = &a; c =
    // a; a = 2;' b reads 2 and c reads 1.
    value = CPTreeAtom::Create();
    value->SetAlias(variable);
  } else {
    value = CPTreeAtom::Clone(variable);
    if (!value) {
      t->Report("unable to use variable '%s' in this manner", name);
      }
  }
  PeekPunctuation();
  return value;
}

// Decides by the first character of the peeked token and consumes nothing when it returns null, so
// ParseValue can still treat the token as a name or an alias.
CPTreeAtom* CPTree::ReadLiteral() {
  CPTreeTokenizer* t = tokenizers_;
  const int kind = t->PeekToken();
  const char* peeked = t->SavedToken();
  if (kind == kPTreeTokenPunctuation) {
    if (peeked[0] == '"' || peeked[0] == '\'') return ReadStringLiteral();
    if (peeked[0] == '+' || peeked[0] == '-') return ReadNumberLiteral();
    return nullptr;
  }
  if (kind == kPTreeTokenWord && (IsDigit(peeked[0]) || peeked[0] == '.')) return ReadNumberLiteral();
  return nullptr;
}

CPTreeAtom* CPTree::ReadStringLiteral() {
  CPTreeTokenizer* t = tokenizers_;
  t->NextToken();
  // Remembered because the string has to close with the same mark it was opened with.
  const char quote[2] = {t->Token()[0], 0};
  t->BeginString(quote[0]);
  const int kind = t->NextToken();
  CPTreeAtom* atom = CPTreeAtom::Create();
  if (kind == kPTreeTokenWord) {
    atom->SetString(t->Token());
    t->ExpectWord(quote);
  } else {
    // In an empty string the closing quote is the very next token, so it is checked as the current
    // one.
    if (kind == kPTreeTokenPunctuation) t->ExpectCurrent(quote);
    atom->SetString("");
  }
  return atom;
}

// Tests the forms in a fixed order: unit suffix, decimal point, binary, hexadecimal, plain
// decimal. The first two give a float and the others an integer, so "2.0" and "2" differ in type.
CPTreeAtom* CPTree::ReadNumberLiteral() {
  CPTreeTokenizer* t = tokenizers_;
  int kind = t->NextToken();
  int32_t sign = 1;
  // A sign is a punctuation token of its own, so the numeral is the token after it.
  if (kind == kPTreeTokenPunctuation && (t->Token()[0] == '-' || t->Token()[0] == '+')) {
    sign = t->Token()[0] == '-' ? -1 : 1;
    kind = t->NextToken();
    if (kind != kPTreeTokenWord) t->Report("Numeric value required");
  }
  const char* numeral = t->Token();
  const size_t length = std::strlen(numeral);
  CPTreeAtom* atom = CPTreeAtom::Create();

  float factor = 1.0f;
  // The length test keeps a lone letter from counting as a suffix. "50%" gives 50 * 0.01 = 0.5,
  // and "10k" gives the float 10000.
  if (length > 1 && UnitFactor(numeral[length - 1], &factor)) {
    atom->SetFloat(static_cast<float>(LeadingDecimal(numeral) * sign * static_cast<double>(factor)));
    return atom;
  }
  if (std::strchr(numeral, '.')) {
    atom->SetFloat(static_cast<float>(LeadingDecimal(numeral) * sign));
    return atom;
  }
  uint32_t value = 0;
  if (length > 2 && (numeral[1] == 'b' || numeral[1] == 'B')) {
    // Runs from the last digit back to index 2, just after the prefix. "0b101" sets bit 0, skips
    // bit 1 and sets bit 2, giving 5.
    for (size_t i = length; i-- > 2;) {
      const size_t bit = length - 1 - i;
      const char c = numeral[i];
      if (c == '1') {
        // Digits beyond the low 32 are dropped, as shifting a 32-bit value by 32 or more is
        // undefined.
        if (bit < 32) value |= 1u << bit;
      } else if (c != '0') {
        t->Report("Invalid character in binary number");
      }
    }
  } else if (length > 2 && (numeral[1] == 'x' || numeral[1] == 'X')) {
    for (size_t i = length; i-- > 2;) {
      // Each digit is worth four bits: in "0x1F" the F adds 15 at shift 0 and the 1 adds 16 at
      // shift 4, giving 31. A bad character is reported and counts as 0.
      const size_t shift = (length - 1 - i) * 4;
      const char c = numeral[i];
      uint32_t digit = 0;
      if (IsDigit(c))
        digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<uint32_t>(c - 'A' + 10);
      else
        t->Report("Invalid character in hexadecimal number");
      if (shift < 32) value |= digit << shift;
    }
  } else {
    if (!IsDigit(numeral[0])) t->Report("Invalid numeric value");
    // Unsigned arithmetic wraps on overflow, so 4294967295 is stored as -1.
    for (const char* c = numeral; IsDigit(*c); ++c) value = value * 10u + static_cast<uint32_t>(*c - '0');
  }
  // The sign is applied as unsigned too: 5 times the unsigned form of -1 wraps to the bit pattern
  // of -5, and -2147483648 comes out without signed overflow.
  atom->SetInteger(static_cast<int32_t>(value * static_cast<uint32_t>(sign)));
  return atom;
}
