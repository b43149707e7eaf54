// Feeds arbitrary bytes to the screen layout reader ("menu.ui") and its dump,
// and, as text, to the layout source compiler, whose output must read back.
#include "ui/menu_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/menu_layout_source.h"
#include "ui/menu_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMenuPages* pages = CMenuPages::Create();
  ReadMenuLayoutBytes(data, size, pages, "menu.ui");
  // Every page read lays itself out, draws and goes through its actions.
  CUIDrawContext context;
  for (int32_t i = 0; i < pages->PageCount(); ++i) {
    pages->ShowPage(i);
    pages->Update(33);
    pages->Render(&context);
    pages->RunAction();
  }
  std::string text, error;
  DumpMenuLayout(data, size, "menu.ui", &text, &error);

  std::vector<uint8_t> compiled;
  if (CompileMenuLayoutSource(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", &compiled,
                              &error)) {
    CMenuPages* again = CMenuPages::Create();
    if (!ReadMenuLayoutBytes(compiled.data(), compiled.size(), again, "menu.ui")) std::abort();
    if (!DumpMenuLayout(compiled.data(), compiled.size(), "menu.ui", &text, &error)) std::abort();
  }
  CMenuPages::Destroy();
  return 0;
}
