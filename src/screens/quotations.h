#pragma once
// Quotations: the list and one quotation.
#include "screens/quotations/quotation_screen.h"
#include "screens/quotations/quotations_screen.h"
