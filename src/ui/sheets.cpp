/*
 * Answers each confirmation with false at once, leaving all its arguments unused.
 */
#include "ui/sheets.h"

namespace sheets {

QCoro::Task<bool> confirm(QWidget* context, QString actionLabel, QString title, ConfirmOptions options)
{
    (void)context;
    (void)actionLabel;
    (void)title;
    (void)options;
    co_return false;
}

} // namespace sheets
