/*
 * Turns the bytes of a menu layout into pages and hands each one to the page stack. ReadMenuLayout
 * loads the whole stream into memory and passes it to ReadMenuLayoutBytes, which checks the header
 * and the page count and then has each page read itself through one shared CMenuLayoutReader. The
 * reader carries the offset and the first fault from page to page, so a failed read ends the loop.
 * CreateUIWidget turns a kind code into a new widget object.
 */
#include "ui/menu_layout.h"

#include <vector>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "ui/menu_layout_reader.h"
#include "ui/menu_pages.h"
#include "ui/ui_action_button.h"
#include "ui/ui_widget_kinds.h"

// The caller owns the new widget, and has to expect null for a kind code that has no class here.
CUIWidget* CreateUIWidget(uint8_t kind) {
  switch (kind) {
    case CUIWidget::kKindWidget:
      return new CUIWidget;
    case CUIWidget::kKindText:
      return new CUIText;
    case CUIWidget::kKindImage:
      return new CUIImage;
    case CUIWidget::kKindPage:
      return new CUIPage;
    case CUIWidget::kKindList:
      return new CUIList;
    case CUIWidget::kKindBoundText:
      return new CUIBoundText;
    case CUIWidget::kKindActionButton:
      return new CUIActionButton;
    case CUIWidget::kKindKeyboard:
      return new CUIKeyboard;
    case CUIWidget::kKindLine:
      return new CUILine;
    case CUIWidget::kKindBox:
      return new CUIBox;
    case CUIWidget::kKindTextEntry:
      return new CUITextEntry;
    default:
      return nullptr;
  }
}

bool ReadMenuLayoutBytes(const uint8_t* data, size_t size, CMenuPages* pages, const char* name) {
  if (pages == nullptr) return false;
  CMenuLayoutReader reader(data, size, name != nullptr ? name : "menu.ui");
  uint32_t reserved = 1, version = 0;
  int32_t page_count = 0;
  if (!reader.U32(&reserved) || !reader.U32(&version) || reserved != 0 || version != kMenuLayoutVersion) {
    LOG_ERROR(logcat::kFiles, "%s: not a layout file of version %u", reader.Name().c_str(),
              kMenuLayoutVersion);
    return false;
  }
  // Each page takes at least its action and a common record.
  if (!reader.I32(&page_count) || !reader.CheckCount(page_count, 4 + kMenuLayoutCommonBytes)) {
    LOG_ERROR(logcat::kFiles, "%s", reader.Error().c_str());
    return false;
  }
  // CheckCount lets a count of 0 or below through, so the loop may not run at all and the answer
  // is still true.
  for (int32_t i = 0; i < page_count; ++i) {
    CUIPage* page = new CUIPage;
    if (!page->Read(reader, nullptr)) {
      // The page's id, when the fault came after its common record began.
      const uint32_t id = page->Id();
      delete page;
      LOG_ERROR(logcat::kFiles, "%s; in page %d (id %08X), %d of %d pages read", reader.Error().c_str(),
                i + 1, id, i, page_count);
      return false;
    }
    // Up to here a failed page is deleted by this function; from here the page list owns it.
    pages->AddPage(page);
  }
  return true;
}

bool ReadMenuLayout(CFileStream* stream, CMenuPages* pages, const char* name) {
  if (stream == nullptr || !stream->IsOpen() || pages == nullptr) return false;
  std::vector<uint8_t> bytes(stream->GetSize());
  // The buffer shrinks to what Read returned, so a short read ends the data early instead of
  // leaving zero bytes to be parsed as records.
  if (!bytes.empty()) bytes.resize(stream->Read(bytes.data(), 1, bytes.size()));
  return ReadMenuLayoutBytes(bytes.data(), bytes.size(), pages, name);
}
