#pragma once
// People's numbers and the money of all projects. Until its own work is built the money page
// shows its title.
#include <QWidget>
#include <QString>
#include <optional>

#include "screens/stats/people_stats.h"
#include "screens/stats/stats_screen.h"

class MoneyScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoneyScreen(QWidget* parent = nullptr);
};
