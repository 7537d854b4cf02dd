#pragma once
// The screens kit: include this one header for every shared control.
#include "ui/kit_base.h"
#include "ui/kit_buttons.h"
#include "ui/kit_toast.h"
#include "ui/kit_cards.h"
#include "ui/kit_marks.h"
#include "ui/kit_chips.h"
#include "ui/inputs.h"
#include "ui/loaded.h"
#include "ui/status.h"
