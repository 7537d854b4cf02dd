#pragma once
// "Which company?", asked by the home screen's title and the side bar's company line.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

#include "api/models/people.h"

class QWidget;

namespace scaffold {

// One row per organisation, `chosen` ticked and `ownerLine` under those the user owns; the one
// picked becomes the session's organisation. A failure is logged, never thrown.
QCoro::Task<> pickCompany(QWidget* context, QList<api::models::Organisation> orgs, std::optional<QString> chosen,
                          QString ownerLine);

} // namespace scaffold
