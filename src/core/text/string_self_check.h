#pragma once
// Start-up self-check of the fixed-capacity strings. It runs once from a
// static initializer before main; each failed expectation prints "error!" on
// the debug output and nothing else happens. Returns the number of failures.
int StringSelfCheck();
