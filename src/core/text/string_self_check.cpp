/*
 * Runs formatting, conversion, comparison, case and pattern operations on sample texts and counts
 * the results that differ from what is expected. A failed expectation is logged and the run goes
 * on.
 */
#include "core/text/string_self_check.h"

#include "core/debug/log.h"
#include "core/text/fixed_string.h"
#include "core/text/fixed_wstring.h"

namespace {

void Expect(bool ok, int& failures) {
  if (ok) return;
  ++failures;
  LOG_ERROR(logcat::kCore, "error!");
}

}  // namespace

int StringSelfCheck() {
  int failures = 0;

  CFixedWString<100> wide;
  wide.Format(u"Testing..%d...%f...", 42, 1.5);
  Expect(wide.Equals(u"Testing..42...1.500000..."), failures);

  CFixedString<100> narrow;
  narrow.AssignWide(wide.Text());
  Expect(narrow.Equals("Testing..42...1.500000..."), failures);
  CFixedWString<64> back;
  // Compared with whatever the wide text holds, not with a literal, so this checks the round trip
  // on its own even when the formatting above failed.
  back.AssignNarrow(narrow.Text());
  Expect(back.Equals(wide.Text()), failures);

  CFixedString<32> a("apan");
  Expect(a.IsLess("bapa") && !a.IsGreaterOrEqual("bapa"), failures);

  CFixedString<32> digits("12345");
  digits.Reverse();
  Expect(digits.Equals("54321"), failures);

  CFixedString<32> letters("abcde");
  letters.ToUpper();
  Expect(letters.Equals("ABCDE"), failures);
  letters.ToLower();
  Expect(letters.Equals("abcde"), failures);
  CFixedWString<32> wideLetters(u"abcde");
  wideLetters.ToUpper();
  Expect(wideLetters.Equals(u"ABCDE"), failures);
  wideLetters.ToLower();
  Expect(wideLetters.Equals(u"abcde"), failures);

  CFixedString<64> sample("apanpapansnale9");
  Expect(sample.StartsWith("apanpap"), failures);
  Expect(sample.EndsWith("snale9"), failures);
  // The first '*' takes "a", "panp" matches from index 1 and the last '*' takes the rest.
  Expect(sample.Matches("*panp*"), failures);
  Expect(!sample.Matches("*a23sdf*"), failures);

  return failures;
}

namespace {
[[maybe_unused]] const int kStringSelfCheckFailures = StringSelfCheck();
}  // namespace
