#pragma once
// The screens kit: include this one header for every shared control.
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "kit/sheets.h"
