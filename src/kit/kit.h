#pragma once
// The screens kit: include this one header for every shared control.
#include "kit/kit_base.h"
#include "kit/kit_buttons.h"
#include "kit/kit_toast.h"
#include "kit/kit_cards.h"
#include "kit/kit_marks.h"
#include "kit/kit_chips.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "kit/sheets.h"
