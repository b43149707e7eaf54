#pragma once
// The content widget kinds of the menu layout: texts, images, lists, the
// on-screen keyboard, lines and boxes, and the text entry.
#include "ui/ui_image.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_list.h"
#include "ui/ui_shapes.h"
#include "ui/ui_text.h"
#include "ui/ui_text_entry.h"
