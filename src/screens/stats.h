#pragma once
// People's numbers.
#include <QWidget>
#include <QString>
#include <optional>

#include "screens/stats/people_stats.h"
#include "screens/stats/stats_screen.h"
