/*
 * Splits data held in memory into words and single punctuation characters for a parser that pulls
 * one token at a time. ReadChar filters the bytes and counts lines and columns, ReadToken builds
 * tokens from its characters, and NextToken and PeekToken choose the buffer that receives them.
 * The Expect methods report a mismatch but leave recovery to the caller. Init must run before
 * reading; it leaves the character classes as they are, so those are set separately.
 */
#include "core/files/data_tree_tokenizer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

// Copies the whole fixed buffer, so both sides must hold kPTreeTokenCapacity bytes.
void CopyToken(char* to, const char* from) {
  std::memcpy(to, from, kPTreeTokenCapacity);
  to[kPTreeMaxTokenLength] = 0;
}

}  // namespace

CPTreeTokenizer* CPTreeTokenizer::Create() {
  void* block = MemAlloc(sizeof(CPTreeTokenizer));
  return block ? new (block) CPTreeTokenizer() : nullptr;
}

// Create builds the object with placement new in a MemAlloc block, so the destructor has to be
// called by hand before the block is freed.
void CPTreeTokenizer::Destroy(CPTreeTokenizer* tokenizer) {
  if (!tokenizer) return;
  tokenizer->~CPTreeTokenizer();
  MemFree(tokenizer);
}

void CPTreeTokenizer::Init(const char* name, const uint8_t* data, uint32_t length, PTreeErrorHandler handler,
                           void* context) {
  active_ = true;
  lookahead_ = 0;
  data_ = data;
  length_ = data ? length : 0;
  position_ = 0;
  inComment_ = false;
  inString_ = false;
  quote_ = 0;
  fileHash_ = name ? CrcString(0, name) : 0;
  savedResult_ = kPTreeTokenEnd;
  column_ = 0;
  line_ = 1;
  previousColumn_ = 0;
  handler_ = handler;
  context_ = context;
  token_[0] = 0;
  previousToken_[0] = 0;
  savedToken_[0] = 0;
}

void CPTreeTokenizer::SetCharClass(const char* characters, uint32_t charClass) {
  for (const char* c = characters; c && *c; ++c) classes_[static_cast<uint8_t>(*c)] = charClass;
}

void CPTreeTokenizer::ClearCharClasses() { std::memset(classes_, 0, sizeof classes_); }

bool CPTreeTokenizer::ReadChar(char& c) {
  for (;;) {
    if (position_ >= length_) {
      if (inString_) {
        Report("reached end of data in string constant");
        // Leaving string mode keeps later reads at the end from reporting the same string again.
        inString_ = false;
      }
      return false;
    }
    const uint8_t byte = data_[position_++];
    if (byte == '\n') {
      if (inString_) Report("newline in string constant");
      ++line_;
      previousColumn_ = column_;
      column_ = 0;
    } else if (byte != '\r') {
      ++column_;
    }
    if (!inString_) {
      // The line feed that ends a comment is still delivered, so a word directly before the
      // comment ends there instead of joining the next line.
      if (inComment_) {
        if (byte != '\n') continue;
        inComment_ = false;
        c = '\n';
        return true;
      }
      if (classes_[byte] == kPTreeCharComment) {
        inComment_ = true;
        continue;
      }
    }
    if (byte == '\r') continue;
    c = byte == '\t' ? ' ' : static_cast<char>(byte);
    return true;
  }
}

void CPTreeTokenizer::UnreadChar() {
  if (position_ == 0) return;
  const uint8_t byte = data_[--position_];
  if (byte == '\n') {
    if (line_ > 1) --line_;
    // Only the last line's column is remembered, so one line feed at most can be stepped back over
    // with the right column.
    column_ = previousColumn_;
  } else if (byte != '\r' && column_ > 0) {
    --column_;
  }
}

int CPTreeTokenizer::ReadToken(char* out) {
  uint32_t length = 0;
  out[0] = 0;
  char c = 0;
  while (ReadChar(c)) {
    if (inString_) {
      if (c != quote_) {
        if (length < kPTreeMaxTokenLength) {
          out[length++] = c;
          out[length] = 0;
        } else {
          Report("maximum token length [%d bytes] exceeded", static_cast<int>(kPTreeMaxTokenLength));
        }
        continue;
      }
      // The closing quote falls through to the checks below. If it is classed as punctuation, the
      // text comes back as a word and the quote becomes the next token, while an empty string
      // yields the quote at once.
      inString_ = false;
    }
    if (c == ' ' || c == '\n') {
      if (length > 0) return kPTreeTokenWord;
      continue;
    }
    if (classes_[static_cast<uint8_t>(c)] == kPTreeCharPunctuation) {
      if (length == 0) {
        out[0] = c;
        out[1] = 0;
        return kPTreeTokenPunctuation;
      }
      UnreadChar();
      return kPTreeTokenWord;
    }
    if (length < kPTreeMaxTokenLength) {
      out[length++] = c;
      out[length] = 0;
    } else {
      Report("maximum token length [%d bytes] exceeded", static_cast<int>(kPTreeMaxTokenLength));
    }
  }
  return length > 0 ? kPTreeTokenWord : kPTreeTokenEnd;
}

int CPTreeTokenizer::NextToken() {
  CopyToken(previousToken_, token_);
  // A peeked token has already been taken from the data, so it is handed over from savedToken_
  // instead of being read again.
  if (lookahead_ == 2) {
    CopyToken(token_, savedToken_);
    lookahead_ = 0;
    return savedResult_;
  }
  return ReadToken(token_);
}

int CPTreeTokenizer::PeekToken() {
  if (lookahead_ == 2) return savedResult_;
  lookahead_ = 1;
  // Reading ahead moves line_ and column_ past the peeked token, so a Report made before NextToken
  // gives that later position.
  savedResult_ = ReadToken(savedToken_);
  lookahead_ = 2;
  return savedResult_;
}

// Returns the kind of the token, not whether the text matched; the token stays current either way.
int CPTreeTokenizer::ExpectWord(const char* text) {
  const int kind = NextToken();
  if (kind == kPTreeTokenEnd)
    Report("Expected %s but reached end of data", text);
  else if (std::strcmp(token_, text) != 0)
    Report("Expecting '%s' but found '%s'", text, token_);
  return kind;
}

bool CPTreeTokenizer::ExpectCurrent(const char* text) {
  if (std::strcmp(token_, text) == 0) return true;
  Report("Expecting '%s' but found '%s'", text, token_);
  return false;
}

int CPTreeTokenizer::ExpectIdentifier() {
  const int kind = NextToken();
  if (kind == kPTreeTokenPunctuation)
    Report("Expected %s but found '%s'", "identifier", token_);
  else if (kind == kPTreeTokenEnd)
    Report("Expected %s but reached end of data", "identifier");
  return kind;
}

int CPTreeTokenizer::ExpectPunctuation() {
  const int kind = NextToken();
  if (kind == kPTreeTokenWord)
    Report("Expected %s but found '%s'", "punctuation", token_);
  else if (kind == kPTreeTokenEnd)
    Report("Expected %s but reached end of data", "punctuation");
  return kind;
}

void CPTreeTokenizer::BeginString(char quote) {
  inString_ = true;
  quote_ = quote;
}

void CPTreeTokenizer::Report(const char* format, ...) {
  if (!handler_) return;
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  handler_(context_, "", column_, line_, message);
}
