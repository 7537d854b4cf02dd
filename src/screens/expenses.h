#pragma once
// Expenses: the list, adding one and paying them back.
#include "screens/expenses/add_expense.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/expenses/pay_screen.h"
