#pragma once
// The tokenizer of the data-tree text form. It reads a file's bytes in
// memory one character at a time with a one-token lookahead. Tokens are words
// (runs of characters other than blanks, line feeds and punctuation) and
// single punctuation characters; a comment character starts a comment to the
// end of the line. Carriage returns are dropped and tabs read as spaces.
#include <cstdint>

// Receives every error: (context, file text, column, line, message).
using PTreeErrorHandler = void (*)(void* context, const char* fileText, uint32_t column, uint32_t line,
                                   const char* message);

enum PTreeTokenKind : int {
  kPTreeTokenWord = 0,
  kPTreeTokenPunctuation = 1,
  kPTreeTokenEnd = 2,
};

enum PTreeCharClass : uint32_t {
  kPTreeCharOrdinary = 0,
  kPTreeCharPunctuation = 1,
  kPTreeCharComment = 2,
};

inline constexpr uint32_t kPTreeTokenCapacity = 256;
inline constexpr uint32_t kPTreeMaxTokenLength = kPTreeTokenCapacity - 1;

class CPTreeTokenizer {
 public:
  CPTreeTokenizer() = default;
  CPTreeTokenizer(const CPTreeTokenizer&) = delete;
  CPTreeTokenizer& operator=(const CPTreeTokenizer&) = delete;

  // A new tokenizer from MemAlloc; Destroy gives it back (null is ignored).
  static CPTreeTokenizer* Create();
  static void Destroy(CPTreeTokenizer* tokenizer);

  // Starts over the data (not copied; it must outlive the tokenizer). A null
  // handler reports nowhere.
  void Init(const char* name, const uint8_t* data, uint32_t length, PTreeErrorHandler handler, void* context);
  void SetCharClass(const char* characters, uint32_t charClass);
  void ClearCharClasses();

  // The next character after comment, carriage-return and tab handling;
  // false at the end of the data.
  bool ReadChar(char& c);
  // Steps back over the character read last.
  void UnreadChar();

  int NextToken();
  // Reads the next token ahead without consuming it; the next NextToken
  // delivers it. The peeked text is SavedToken().
  int PeekToken();

  // NextToken, reporting a token other than `text`.
  int ExpectWord(const char* text);
  // The same comparison on the current token; true when it matches.
  bool ExpectCurrent(const char* text);
  // NextToken, reporting punctuation or the end ("identifier").
  int ExpectIdentifier();
  // NextToken, reporting a word or the end ("punctuation").
  int ExpectPunctuation();
  // Enters string mode, closed by `quote`.
  void BeginString(char quote);

  // Formats a message (at most 1023 characters) for the error handler.
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const char* Token() const { return token_; }
  const char* PreviousToken() const { return previousToken_; }
  const char* SavedToken() const { return savedToken_; }
  uint32_t FileHash() const { return fileHash_; }
  uint32_t Line() const { return line_; }
  uint32_t Column() const { return column_; }
  bool IsActive() const { return active_; }
  void Deactivate() { active_ = false; }

  // The tokenizer of the file that included this one.
  CPTreeTokenizer* outer = nullptr;

 private:
  int ReadToken(char* out);

  bool active_ = false;
  uint32_t lookahead_ = 0;
  const uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  bool inComment_ = false;
  bool inString_ = false;
  char quote_ = 0;
  uint32_t fileHash_ = 0;
  int savedResult_ = kPTreeTokenEnd;
  uint32_t column_ = 0;
  uint32_t line_ = 1;
  uint32_t previousColumn_ = 0;
  uint32_t classes_[256] = {};
  PTreeErrorHandler handler_ = nullptr;
  void* context_ = nullptr;
  char token_[kPTreeTokenCapacity] = {};
  char previousToken_[kPTreeTokenCapacity] = {};
  char savedToken_[kPTreeTokenCapacity] = {};
};
