#pragma once
// A money amount as a one-line text in tabular figures: the buying screens' and a project's
// Purchase tab's.
#include <QString>
#include <QWidget>

#include "kit/foundation/text.h"
#include "kit/base.h"

namespace pieces {

inline kit::foundation::VText* amountText(const QWidget* context, const QString& text, kit::TsArgs args)
{
    kit::foundation::TextStyle s = kit::ts(context, args);
    s.tabular = true;
    return new kit::foundation::VText(kit::foundation::VTextFields{.text = text, .style = s, .maxLines = 1});
}

} // namespace pieces
