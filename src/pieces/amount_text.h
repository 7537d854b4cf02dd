#pragma once
// A money amount as a one-line text in tabular figures: the buying screens' and a project's
// Purchase tab's.
#include <QString>
#include <QWidget>

#include "kit/foundation/text.h"
#include "kit/kit_base.h"

namespace pieces {

inline VText* amountText(const QWidget* context, const QString& text, TsArgs args)
{
    TextStyle s = ts(context, args);
    s.tabular = true;
    return new VText(VTextFields{.text = text, .style = s, .maxLines = 1});
}

} // namespace pieces
