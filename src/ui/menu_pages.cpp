/*
 * Keeps the pages in one list and the player's way through them as a stack of indices into that
 * list. GoToPage finds a page's index by its id and ShowPage brings that index to the top of the
 * stack; RunAction turns the current page's action into a step back or a GoToPage. Update and
 * Render work on the page of the newest entry and do nothing when there is none. A single instance
 * exists between Create and Destroy.
 */
#include "ui/menu_pages.h"

#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "render/renderer.h"
#include "ui/button_latches.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_widget_kinds.h"

namespace {
CMenuPages* g_pages = nullptr;
// The reference screen a page of no size is laid out on.
constexpr float kReferenceWidth = 640.0f;
constexpr float kReferenceHeight = 480.0f;
}  // namespace

uint32_t PageActionDoNothing() { return CrcStringConst("DONOTHING"); }
uint32_t PageActionBack() { return CrcStringConst("BACK"); }
uint32_t PageActionClearStack() { return CrcStringConst("CLEAR_STACK"); }

CUIPage::CUIPage() : CUIWidget(kKindPage), action_(PageActionDoNothing()) {}

bool CUIPage::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  // The action word precedes the common record in the data, so the order of the two reads matters.
  return reader.U32(&action_) && ReadCommon(reader, parent);
}

void CUIPage::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  // Only a target that is itself a page has an action to receive; for another kind the base copy
  // is all that happens.
  if (CUIPage* page = dynamic_cast<CUIPage*>(target)) page->action_ = action_;
}

void CUIPage::AddListItem(CUIWidget* widget) {
  if (CUIList* list = FindListChild(this)) list->AddChild(widget);
}

void* CMenuPages::operator new(size_t size) { return MemAlloc(size); }
void CMenuPages::operator delete(void* pointer) { MemFree(pointer); }

CMenuPages::~CMenuPages() {
  // The list owns its pages, while the stack holds plain indices and only needs emptying.
  pages_.DeleteAll();
  stack_.Clear();
}

CMenuPages* CMenuPages::Create() {
  // Pointers from an earlier Get or Page are invalid after this, since the old pages go with the
  // old stack.
  Destroy();
  g_pages = new CMenuPages;
  return g_pages;
}

void CMenuPages::Destroy() {
  delete g_pages;
  g_pages = nullptr;
}

CMenuPages* CMenuPages::Get() { return g_pages; }

void CMenuPages::AddPage(CUIPage* page) {
  if (page != nullptr) pages_.PushBack(page);
}

CUIPage* CMenuPages::Page(int32_t index) const {
  if (index < 0) return nullptr;
  // The list has to be walked from its head, so the last page found is remembered. Only hits are
  // kept: an index beyond the end is looked up again, and is found once enough pages were added.
  if (index == found_index_) return found_page_;
  int32_t left = index;
  for (CUIPage* page : pages_) {
    if (left-- == 0) {
      found_index_ = index;
      found_page_ = page;
      return page;
    }
  }
  return nullptr;
}

CUIPage* CMenuPages::GetCurrentPage() const {
  return stack_.Tail() != nullptr ? Page(stack_.Tail()->value) : nullptr;
}

bool CMenuPages::ShowPage(int32_t index) {
  // An index is on the stack at most once. With 0, 3, 5 on it, showing 3 leaves 0, 3, and showing
  // 7 instead gives 0, 3, 5, 7.
  CList<int32_t>::Node* entry = stack_.Find(index);
  if (entry == nullptr) {
    stack_.PushBack(index);
  } else {
    while (stack_.Tail() != entry) stack_.RemoveNode(stack_.Tail());
  }
  CUIPage* page = GetCurrentPage();
  CUIWidget::ResetFrameCounters(page);
  LOG_INFO(logcat::kUI, "menu page %d (id %08X) shown, %d on the stack", index,
           page != nullptr ? page->Id() : 0, stack_.Count());
  return true;
}

bool CMenuPages::GoToPage(uint32_t id) {
  int32_t index = 0;
  for (CUIPage* page : pages_) {
    if (page != nullptr && page->Id() == id) {
      // Emptied before ShowPage pushes the index, so this page becomes the only entry and a later
      // step back has nowhere to go.
      if (page->Action() == PageActionClearStack()) ClearStack();
      return ShowPage(index);
    }
    ++index;
  }
  return false;
}

void CMenuPages::RunAction() {
  const CUIPage* page = GetCurrentPage();
  if (page == nullptr) return;
  const uint32_t action = page->Action();
  // CLEAR_STACK takes effect in GoToPage when the page is reached, so running it from the page
  // itself does nothing.
  if (action == PageActionDoNothing() || action == PageActionClearStack()) return;
  if (action == PageActionBack()) {
    // With one entry there is no page below: the page stays.
    if (stack_.Count() < 2) return;
    // The entry below becomes the tail before ShowPage is called, which then finds it, removes
    // nothing more and resets its frame counters.
    stack_.RemoveNode(stack_.Tail());
    ShowPage(stack_.Tail()->value);
    return;
  }
  GoToPage(action);
}

void CMenuPages::ClearStack() { stack_.Clear(); }

Matrix44 PageTransform(float page_width, float page_height, float screen_width, float screen_height) {
  // The negated comparisons also catch NaN. One unusable side replaces both, so the two scales
  // stay those of one reference screen.
  if (!(page_width > 0.0f) || !(page_height > 0.0f)) {
    page_width = kReferenceWidth;
    page_height = kReferenceHeight;
  }
  Matrix44 transform;
  Mat4Copy(&transform, Mat4Identity());
  // Elements 0 and 5 are the horizontal and vertical scale: a 640 by 480 page on a 1280 by 720
  // screen gets 2 and 1.5.
  transform.m[0] = screen_width / page_width;
  transform.m[5] = screen_height / page_height;
  return transform;
}

void CMenuPages::Update(uint32_t frame_time) {
  CUIPage* page = GetCurrentPage();
  if (page == nullptr) return;
  const CRenderer* renderer = GetRenderer();
  const float screen_width =
      renderer != nullptr ? static_cast<float>(renderer->BackBufferWidth()) : kReferenceWidth;
  const float screen_height =
      renderer != nullptr ? static_cast<float>(renderer->BackBufferHeight()) : kReferenceHeight;
  const Matrix44 transform = PageTransform(page->GetWidth(), page->GetHeight(), screen_width, screen_height);
  // The same page throughout, whatever its callbacks or input change.
  page->Update(frame_time, transform, 0.0f, true);
  NavigateMenuPage(page);
  page->Tick(frame_time);
  // This pass lays out what input and Tick changed. Its frame time is 0, so the frame's time is
  // not passed to Update twice.
  page->Update(0, transform, 0.0f, false);
}

void CMenuPages::Render(CUIDrawContext* context) {
  if (CUIPage* page = GetCurrentPage()) page->Render(context, false);
}

bool CMenuPages::IsPointerOverSelection() const {
  const CUIList* list = CUIWidget::FindListChild(GetCurrentPage());
  const CButtonLatches* latches = CButtonLatches::Get();
  if (list == nullptr || latches == nullptr) return false;
  uint32_t x = 0, y = 0;
  latches->GetPosition(&x, &y);
  for (CUIWidget* child : list->Children())
    if (child != nullptr && child->IsFocused() &&
        child->HitTest(static_cast<float>(x), static_cast<float>(y), 0.0f) != nullptr)
      return true;
  return false;
}
