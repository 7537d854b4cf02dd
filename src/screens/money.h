#pragma once
// The money pages: every project's money, and one project's.
#include "screens/money/money_screen.h"
#include "screens/money/money_tab.h"
