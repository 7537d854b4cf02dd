#pragma once
// People's numbers and the money of all projects.
#include <QWidget>
#include <QString>
#include <optional>

#include "screens/money/money_screen.h"
#include "screens/stats/people_stats.h"
#include "screens/stats/stats_screen.h"
