#pragma once
// The four tabs of the project screen, each made by one function from what the screen has
// loaded. The screen calls the maker again with every new overview for the tabs that follow it
// (see tabSpecs); the others are made once and follow their own data.
//
// The Plan and Purchase tabs are built by their own areas; their makers live in plan_tab.cpp
// and purchase_tab.cpp.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "api/models/projects.h"
#include "platform/state/state.h"

namespace screens::projects {

struct TabInput {
    const api::models::ProjectOverview& overview;
    // Shows another tab of the screen by its index.
    std::function<void(int index)> selectTab;
};

using TabMaker = QWidget* (*)(const TabInput& input);

QWidget* overviewTab(const TabInput& input);
QWidget* planTab(const TabInput& input);
QWidget* tasksTab(const TabInput& input);
QWidget* purchaseTab(const TabInput& input);

struct TabSpec {
    TabMaker make;
    bool followsOverview; // made again with every new overview
};
// By tab index.
const QList<TabSpec>& tabSpecs();

// The tasks tab's filter, "open" or "done": one for every project screen shown at once, back at
// "open" once no tasks tab shows it.
using TaskFilter = platform::state::StateNotifier<QString>;
extern const platform::state::NotifierProvider<TaskFilter> taskFilterProvider;

} // namespace screens::projects
