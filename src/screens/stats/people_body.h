#pragma once
// Everyone's numbers in a narrow window: the period's days over the heads "Done", "On time"
// and "Late now", one row per person (most tasks finished first, the signed-in user left out)
// that opens "/stats/person/<id>", then each person's expenses claimed in the period.
#include "api/models/search.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace kit::foundation {
class VText;
}

namespace screens::stats {

// A right-aligned text in a box `width` wide: the head style (12, semibold, muted) when `head`,
// else the number style (semibold, tabular figures) in `colour` (ink when none).
kit::foundation::VText* cell(const QWidget* context, const QString& text, int width, std::optional<QColor> colour,
                             bool head);

// The body for a loaded value; the rows of `myId` are left out.
QWidget* peopleBody(const api::models::PeopleStats& stats, const QString& myId);

} // namespace screens::stats
