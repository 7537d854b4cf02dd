/*
 * Answers whether closing a layer would throw work away, by searching the QObject tree. Work and
 * Draft are children of the widget they speak for, so findChildren() meets them below a root and
 * they die with that widget. A sent Draft silences its own choices and also the Works whose
 * nearest form it is.
 */
#include "kit/foundation/unsent.h"

#include <QtGlobal>

#include <exception>

namespace kit::foundation {

namespace unsent {

namespace {

// A holder's own check, which must not end the program on its way out.
bool asked(const std::function<bool()>& check, const char* whose)
{
    // A check that throws counts as nothing pending, after a warning.
    try {
        return check();
    } catch (const std::exception& e) {
        qWarning("unsent: %s check failed: %s", whose, e.what());
    } catch (...) {
        qWarning("unsent: %s check failed", whose);
    }
    return false;
}

} // namespace

Work::Work(QWidget* holder, std::function<bool()> pending)
    : QObject(holder), _holder(holder), _pending(std::move(pending))
{}

bool Work::pending() const
{
    if (!_pending || !_holder)
        return false;
    if (const Draft* form = Draft::of(_holder); form && form->isSent())
        return false;
    return asked(_pending, "a field's");
}

bool under(const QWidget* root)
{
    if (!root)
        return false;
    for (const Work* work : root->findChildren<Work*>()) {
        if (work->pending())
            return true;
    }
    for (const Draft* form : root->findChildren<Draft*>()) {
        if (form->choicesPending())
            return true;
    }
    return false;
}

Draft::Draft(QWidget* form) : QObject(form) { setObjectName(QStringLiteral("draft")); }

Draft* Draft::of(const QWidget* w)
{
    // Only direct children are looked at on each step up, so a form in a neighbouring branch is
    // not found. The climb ends at the window.
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (auto* form = at->findChild<Draft*>(QString(), Qt::FindDirectChildrenOnly))
            return form;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

void Draft::choseAt(const QWidget* w)
{
    if (Draft* form = of(w))
        form->chose();
}

void Draft::chose()
{
    if (!_sent)
        _chosen = true;
}

bool Draft::choicesPending() const
{
    if (_sent)
        return false;
    // Once setChoices() gave a comparison, it alone decides and chose()'s mark is not read.
    if (!_differ)
        return _chosen;
    return asked(_differ, "the form's");
}

void Draft::sent()
{
    _sent = true;
    _chosen = false;
}

} // namespace unsent

} // namespace kit::foundation
  // namespace unsent
